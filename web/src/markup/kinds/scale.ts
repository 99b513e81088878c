// The page's calibration line: a drawn line of known real length.

import type { Annot, MeasureScale, ScaleAnnot } from '../types';
import { offsetTwoPoints, turnTwoPoints, twoPointBounds, type MarkupKind } from './kind';
import { el, labelPill } from './svg';
import { frameOnly, hitStroke } from './editing';

export const scaleKind: MarkupKind<ScaleAnnot> = {
  editor: ({ id, x1, y1, x2, y2, realLength, unit }) => ({
    kind: 'calibrate',
    line: { line: [x1, y1, x2, y2], annotId: id, realLength, unit },
  }),
  editing: frameOnly(({ x1, y1, x2, y2 }, width) =>
    hitStroke(el('line', { x1, y1, x2, y2 }), width),
  ),
  bounds: twoPointBounds,
  // The line keeps its length, so the page's calibration goes with it.
  offset: offsetTwoPoints,
  turn: turnTwoPoints,
  // The calibration line is a working aid: saved copies do not show it.
  drawPdf: () => undefined,
  drawSvg: ({ x1, y1, x2, y2, color, opacity, realLength, unit }, { unit: u }) =>
    el(
      'g',
      { opacity: opacity * 0.85 },
      el('line', {
        x1,
        y1,
        x2,
        y2,
        stroke: color,
        strokeWidth: 2,
        strokeDasharray: '6 4',
        strokeLinecap: 'round',
      }),
      labelPill((x1 + x2) / 2, (y1 + y2) / 2, `scale: ${realLength} ${unit}`, color, u),
    ),
};

/** The page's scale from its first usable calibration line, or null when it has none. */
export function pageScale(annots: readonly Annot[], page: number): MeasureScale | null {
  for (const annot of annots) {
    if (annot.type !== 'scale' || annot.page !== page) continue;
    const length = Math.hypot(annot.x2 - annot.x1, annot.y2 - annot.y1);
    if (length > 0 && annot.realLength > 0 && Number.isFinite(annot.realLength)) {
      return { unitsPerPt: annot.realLength / length, unit: annot.unit };
    }
  }
  return null;
}
