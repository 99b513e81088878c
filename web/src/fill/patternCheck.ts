// Checks a typed text against a field's pattern in a worker with a time
// limit. A pattern that does not compile, or takes longer than the limit,
// lets every text pass and is reported once.

import { useAppStore } from '../stores/appStore';
import type { PatternVerdict } from './patternMatch';

export const PATTERN_TIME_LIMIT_MS = 300;

let worker: Worker | null = null;
let queue: Promise<unknown> = Promise.resolve();
const reported = new Set<string>();

function spawn(): Worker {
  return new Worker(new URL('./pattern.worker.ts', import.meta.url), {
    type: 'module',
    name: 'field pattern',
  });
}

function run(pattern: string, text: string): Promise<PatternVerdict> {
  const current = (worker ??= spawn());
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      // The worker may be stuck in the pattern for good: it is replaced.
      current.terminate();
      if (worker === current) worker = null;
      resolve('invalid');
    }, PATTERN_TIME_LIMIT_MS);
    current.onmessage = ({ data }: MessageEvent<PatternVerdict>) => {
      clearTimeout(timer);
      resolve(data);
    };
    current.postMessage({ pattern, text });
  });
}

/** True when the text passes; a pattern that cannot be used passes everything. */
export function passesPattern(pattern: string, text: string): Promise<boolean> {
  const checked = queue.then(() => run(pattern, text));
  queue = checked;
  return checked.then((verdict) => {
    if (verdict !== 'invalid') return verdict === 'pass';
    if (!reported.has(pattern)) {
      reported.add(pattern);
      useAppStore
        .getState()
        .showToast(
          `This field's format pattern cannot be checked, so any text is accepted: ${pattern}`,
        );
    }
    return true;
  });
}
