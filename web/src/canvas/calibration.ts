// Whether a calibration can be applied: a real length above 0 and a
// reference line long enough to give a page a usable scale.

import type { LengthUnit } from '../markup';

/** Reference lines shorter than this give no usable scale. */
export const MIN_REFERENCE_PT = 1;

/** A length read from the entry; `unit` when the text names one. */
export interface ReadLength {
  value: number;
  unit?: LengthUnit;
}

const NUMBER = String.raw`(?:\d+(?:\.\d*)?|\.\d+)(?:e[+-]?\d+)?`;
const FEET = String.raw`(?:'|′|ft\.?|feet|foot)`;
const INCHES = String.raw`(?:"|″|''|in\.?|inch|inches)`;
const METRES = String.raw`(?:m|metres?|meters?)`;
const whole = (pattern: string) => new RegExp(`^${pattern}$`, 'i');

const PLAIN = whole(String.raw`[+-]?${NUMBER}`);
const IN_FEET = whole(String.raw`(${NUMBER})\s*${FEET}`);
const IN_METRES = whole(String.raw`(${NUMBER})\s*${METRES}`);
const IN_INCHES = whole(String.raw`(${NUMBER})\s*${INCHES}`);
// 24'-6", 24' 6", 24 ft 6 in: what drawings and tape measures write.
const FEET_AND_INCHES = whole(String.raw`(${NUMBER})\s*${FEET}\s*-?\s*(${NUMBER})\s*${INCHES}`);

/**
 * The length the text writes: a plain number, a number with its unit, or feet and inches
 * (24'-6" is 24.5 ft); null for anything else, so that nothing is read from part of a text.
 */
export function readLength(text: string): ReadLength | null {
  const entry = text.trim();
  if (PLAIN.test(entry)) return { value: Number(entry) };
  let match = FEET_AND_INCHES.exec(entry);
  if (match) return { value: Number(match[1]) + Number(match[2]) / 12, unit: 'ft' };
  if ((match = IN_FEET.exec(entry))) return { value: Number(match[1]), unit: 'ft' };
  if ((match = IN_INCHES.exec(entry))) return { value: Number(match[1]) / 12, unit: 'ft' };
  if ((match = IN_METRES.exec(entry))) return { value: Number(match[1]), unit: 'm' };
  return null;
}

/** Why the entry cannot be applied in `unit`, or null when it can. */
export function calibrationProblem(
  text: string,
  unit: LengthUnit,
  line: readonly [number, number, number, number],
): string | null {
  const [x1, y1, x2, y2] = line;
  if (Math.hypot(x2 - x1, y2 - y1) < MIN_REFERENCE_PT) {
    return 'The reference line is too short to set a scale — draw a longer line.';
  }
  if (text.trim() === '') return null;
  const length = readLength(text);
  if (length === null || !Number.isFinite(length.value)) {
    return `Enter the real length as a number, for example 50, or in feet and inches, for example 24'-6".`;
  }
  if (length.value <= 0) return 'The real length must be greater than 0.';
  if (length.unit !== undefined && length.unit !== unit) {
    return `That length is in ${length.unit} — choose ${length.unit}, or enter it in ${unit}.`;
  }
  return null;
}
