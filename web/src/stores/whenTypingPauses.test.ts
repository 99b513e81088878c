import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TYPING_PAUSE_MS, whenTypingPauses } from './whenTypingPauses';

describe('writing what is typed once typing pauses', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('writes the last value once, after the pause, and at once when flushed', () => {
    const write = vi.fn();
    const paused = whenTypingPauses(write);
    for (const value of ['R', 'Ro', 'Roo']) {
      paused.schedule(value);
      vi.advanceTimersByTime(TYPING_PAUSE_MS - 1);
    }
    expect(write).not.toHaveBeenCalled();
    expect(paused.pending).toBe(true);
    vi.advanceTimersByTime(1);
    expect(write.mock.calls).toEqual([['Roo']]);

    paused.schedule('Roof');
    paused.flush();
    paused.flush();
    vi.advanceTimersByTime(TYPING_PAUSE_MS);
    expect(write.mock.calls).toEqual([['Roo'], ['Roof']]);
    expect(paused.pending).toBe(false);
  });
});
