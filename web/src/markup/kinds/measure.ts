// Measurements: a polyline whose real length shows on a calibrated page.

import { formatLength } from '../measurement';
import { polylineLength } from '../points';
import type { MeasureAnnot, MeasureScale } from '../types';
import { pointsKind } from './kind';

export const measureKind = pointsKind<MeasureAnnot>();

export const NOT_CALIBRATED = 'not calibrated';

export function measureLabel(annot: MeasureAnnot, scale: MeasureScale | null): string {
  if (!scale) return NOT_CALIBRATED;
  const value = formatLength(polylineLength(annot.points) * scale.unitsPerPt, scale.unit);
  return annot.label ? `${annot.label} · ${value}` : value;
}
