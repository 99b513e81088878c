// The page's calibration line: a drawn line of known real length.

import type { Annot, MeasureScale, ScaleAnnot } from '../types';
import { offsetTwoPoints, turnTwoPoints, twoPointBounds, type MarkupKind } from './kind';
import { unit as direction } from './painter';
import { el, screenPill, styled } from './svg';
import { frameOnly, hitStroke } from './editing';

const PILL_OFFSET = 1.05 * 18;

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
  drawSvg: ({ x1, y1, x2, y2, color, opacity, realLength, unit }, { scale, showScale }) => {
    if (!showScale) return null;
    const [dx, dy] = direction(x1, y1, x2, y2);
    // The normal that points up the page: the pill sits above the line.
    const [nx, ny] = dx > 0 ? [dy, -dx] : [-dy, dx];
    const offset = PILL_OFFSET / scale;
    return el(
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
      styled(
        screenPill(
          (x1 + x2) / 2 + offset * nx,
          (y1 + y2) / 2 + offset * ny,
          `scale: ${realLength} ${unit}`,
          color,
          scale,
        ),
        { pointerEvents: 'none' },
      ),
    );
  },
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
