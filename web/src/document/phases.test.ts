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
});
