// Whether a calibration can be applied: a real length above 0 and a
// reference line long enough to give a page a usable scale.

/** Reference lines shorter than this give no usable scale. */
export const MIN_REFERENCE_PT = 1;

/** The number a length text begins with, read leniently ("12 ft" is 12); NaN when none. */
export function readLength(text: string): number {
  return Number.parseFloat(text);
}

/** Why the entry cannot be applied, or null when it can. */
export function calibrationProblem(
  text: string,
  line: readonly [number, number, number, number],
): string | null {
  const [x1, y1, x2, y2] = line;
  if (Math.hypot(x2 - x1, y2 - y1) < MIN_REFERENCE_PT) {
    return 'The reference line is too short to set a scale — draw a longer line.';
  }
  if (text.trim() === '') return null;
  const length = readLength(text);
  if (!Number.isFinite(length)) return 'Enter the real length as a number, for example 50.';
  if (length <= 0) return 'The real length must be greater than 0.';
  return null;
}
