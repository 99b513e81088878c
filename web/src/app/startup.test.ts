import { describe, expect, it, vi } from 'vitest';
import { runStartupSequence } from './startup';

describe('runStartupSequence', () => {
  it('runs the steps in order, each after the one before has finished', async () => {
    const log: string[] = [];
    const step = (name: string, ticks: number) => ({
      name,
      run: async () => {
        log.push(`${name} start`);
        for (let i = 0; i < ticks; i++) await Promise.resolve();
        log.push(`${name} end`);
      },
    });
    await runStartupSequence([step('settings', 3), step('stamps', 0)]);
    expect(log).toEqual(['settings start', 'settings end', 'stamps start', 'stamps end']);
  });

  it('logs a failing step and goes on with the next', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const next = vi.fn(() => Promise.resolve());
    await runStartupSequence([
      { name: 'hydrate stamps', run: () => Promise.reject(new Error('broken')) },
      { name: 'hydrate wizard', run: next },
    ]);
    expect(next).toHaveBeenCalledOnce();
    expect(error).toHaveBeenCalledWith('Start-up step hydrate stamps failed', new Error('broken'));
  });
});
