import { describe, expect, it } from 'vitest';
import { endPhase, keepPhases, showPhases } from './phases';

describe("another thread's phases", () => {
  it('are measured here even when its clock and this one disagree', () => {
    const stop = keepPhases();
    // Sent by a thread whose clock runs a moment ahead of this one.
    endPhase('probe: waiting', performance.now() + 5);
    const kept = stop();
    expect(kept).toEqual([expect.objectContaining({ name: 'probe: waiting', duration: 0 })]);
    const before = performance.timeOrigin - 10;
    showPhases([...kept, { name: 'probe: early', start: before, duration: -1 }]);
    expect(performance.getEntriesByName('korvenast probe: waiting')).toHaveLength(1);
    expect(performance.getEntriesByName('korvenast probe: early')[0]).toMatchObject({
      startTime: 0,
      duration: 0,
    });
  });

  it('are all handed over once when two runs keep them at once, whichever answers first', () => {
    const first = keepPhases();
    const second = keepPhases();
    endPhase('probe: before either answer', performance.now());
    const firstAnswer = first();
    endPhase('probe: after the first answer', performance.now());
    const secondAnswer = second();
    endPhase('probe: after both', performance.now());
    expect([...firstAnswer, ...secondAnswer].map(({ name }) => name)).toEqual([
      'probe: before either answer',
      'probe: after the first answer',
    ]);
    expect(performance.getEntriesByName('korvenast probe: after the first answer')).toHaveLength(0);
    expect(performance.getEntriesByName('korvenast probe: after both')).toHaveLength(1);
  });
});
