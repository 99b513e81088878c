// Timings of the phases of long document work (opening, page edits, saving,
// merging), left as performance measures for a profiler or benchmark to read.

const PREFIX = 'korvenast ';

/** Runs the work and measures it under the phase's name, whether it ends or fails. */
export async function phase<T>(name: string, work: () => Promise<T>): Promise<T> {
  const start = performance.now();
  try {
    return await work();
  } finally {
    performance.measure(PREFIX + name, { start });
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
