// Timings of the phases of long document work (opening, page edits, saving,
// merging), left as performance measures for a profiler or benchmark to read.

const PREFIX = 'korvenast ';

/** A phase measured in another thread, in milliseconds since the epoch, to show among the page's own. */
export interface ForeignPhase {
  name: string;
  start: number;
  duration: number;
}

/** Ends the phase that began at `start` (this thread's clock) now. */
type Recorder = (name: string, start: number) => void;

const measureHere: Recorder = (name, start) => {
  performance.measure(PREFIX + name, { start });
};
let record = measureHere;

/** Runs the work and measures it under the phase's name, whether it ends or fails. */
export async function phase<T>(name: string, work: () => T | Promise<T>): Promise<T> {
  const start = performance.now();
  try {
    return await work();
  } finally {
    record(name, start);
  }
}

/** Ends a phase that began at `start` without running under it: time spent waiting for something else. */
export function endPhase(name: string, start: number): void {
  record(name, start);
}

/**
 * Keeps the phases measured from now on instead of measuring them here, until the returned function is called; it
 * answers them. A worker's measures are its own, out of the page's sight, so it hands them over this way. While
 * two runs keep phases at once, each answer takes all that neither has answered yet: they carry their own times.
 */
let kept: ForeignPhase[] = [];
let keeping = 0;
const keepHere: Recorder = (name, start) => {
  // A start taken on another thread's clock may lie a moment ahead of this one's.
  const duration = Math.max(0, performance.now() - start);
  kept.push({ name, start: performance.timeOrigin + start, duration });
};

export function keepPhases(): () => ForeignPhase[] {
  keeping++;
  record = keepHere;
  return () => {
    const answered = kept;
    kept = [];
    if (--keeping === 0) record = measureHere;
    return answered;
  };
}

/** Measures phases another thread kept, at the times they ran (by this thread's clock, never before its start). */
export function showPhases(phases: readonly ForeignPhase[]): void {
  for (const { name, start, duration } of phases) {
    const here = Math.max(0, start - performance.timeOrigin);
    performance.measure(PREFIX + name, { start: here, duration: Math.max(0, duration) });
  }
}

/** The next turn of the page's event loop, without the wait nested timers are given. */
export function nextTurn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * Measures a store update with the view's re-render it sets off: that runs
 * before the next turn of the event loop, so the measure ends there.
 */
export function phaseToNextTurn(name: string, update: () => void): void {
  const start = performance.now();
  update();
  void nextTurn().then(() => performance.measure(PREFIX + name, { start }));
}
