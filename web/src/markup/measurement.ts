// Real-world lengths on a calibrated page and how they are written.

import { plainNumber } from './numbers';
import type { LengthUnit, MeasureScale } from './types';

/** "~ 12 ft": whole numbers from 100 up, else one decimal (half up), no trailing zeros. */
export function formatLength(value: number, unit: LengthUnit): string {
  const rounded = value >= 100 ? Math.round(value) : Math.round(value * 10) / 10;
  return `~ ${plainNumber(rounded)} ${unit}`;
}

/** The real length of `length` points, or null on a page without a scale. */
export function lengthLabel(length: number, scale: MeasureScale | null): string | null {
  return scale ? formatLength(length * scale.unitsPerPt, scale.unit) : null;
}
