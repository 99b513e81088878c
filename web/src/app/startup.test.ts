import { describe, expect, it, vi } from 'vitest';
import { atOnce, runStartupSequence } from './startup';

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

  it('starts steps run at once together, and logs a failing one while the others finish', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const log: string[] = [];
    const step = (name: string, fails = false) => ({
      name,
      run: async () => {
        log.push(`${name} start`);
        await Promise.resolve();
        log.push(`${name} end`);
        if (fails) throw new Error('broken');
      },
    });
    await runStartupSequence([
      atOnce('hydrate the stores', [step('settings'), step('stamps', true), step('wizard')]),
      step('kit'),
    ]);
    expect(log.slice(0, 3)).toEqual(['settings start', 'stamps start', 'wizard start']);
    expect(log.slice(3, 6).sort()).toEqual(['settings end', 'stamps end', 'wizard end']);
    expect(log.slice(6)).toEqual(['kit start', 'kit end']);
    expect(error).toHaveBeenCalledWith('Start-up step stamps failed', new Error('broken'));
  });
});
