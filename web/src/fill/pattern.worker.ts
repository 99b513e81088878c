// Matches a field's own pattern away from the window, which stops waiting
// for it after a moment: a pattern that backtracks forever costs only this worker.

import { matchPattern, type PatternVerdict } from './patternMatch';

self.onmessage = ({ data }: MessageEvent<{ pattern: string; text: string }>) => {
  const verdict: PatternVerdict = matchPattern(data.pattern, data.text);
  self.postMessage(verdict);
};
