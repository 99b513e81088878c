// Straight lines and arrows (types "line" and "arrow"); the arrow's head is at the end.

import type { LineAnnot } from '../types';
import { offsetTwoPoints, turnTwoPoints, twoPointBounds, type MarkupKind } from './kind';
import { drawArrowHead, unit } from './painter';
import { arrowHead, arrowShaftEnd, el } from './svg';
import { endHandles, hitStroke, moveEnd } from './editing';

/** Length of an arrow head for a stroke width. */
export function arrowHeadLength(strokeWidth: number): number {
  return Math.max(8, 3.5 * strokeWidth);
}

export const lineKind: MarkupKind<LineAnnot> = {
  // The far end follows the pointer, at 45° steps with Shift.
  creation: {
    start: (type, x, y, style, s, base) => ({
      ...base,
      type,
      x1: x,
      y1: y,
      x2: x,
      y2: y,
      strokeWidth: style.strokeWidth * s,
    }),
    drag: { kind: 'endpoint', which: 2 },
    tooSmall: (line) => {
      const b = twoPointBounds(line);
      return b.w < 2 && b.h < 2;
    },
  },
  editing: {
    hitArea: ({ x1, y1, x2, y2 }, width) => hitStroke(el('line', { x1, y1, x2, y2 }), width),
    frame: false,
    movable: true,
    handles: endHandles,
    reshape: (orig, mode, g) => (mode.kind === 'endpoint' ? moveEnd(orig, mode.which, g) : orig),
  },
  bounds: twoPointBounds,
  offset: offsetTwoPoints,
  turn: turnTwoPoints,
  drawPdf: ({ type, x1, y1, x2, y2, color, strokeWidth, opacity }, painter) => {
    const stroke = { color, width: strokeWidth, opacity, roundCaps: true };
    if (type === 'line') {
      painter.line(x1, y1, x2, y2, stroke);
      return;
    }
    const length = arrowHeadLength(strokeWidth);
    const [dx, dy] = unit(x1, y1, x2, y2);
    painter.line(x1, y1, x2 - 0.85 * length * dx, y2 - 0.85 * length * dy, stroke);
    drawArrowHead(painter, x1, y1, x2, y2, length, color, opacity);
  },
  drawSvg: ({ type, x1, y1, x2, y2, color, strokeWidth, opacity }) => {
    const [ex, ey] = type === 'arrow' ? arrowShaftEnd(x1, y1, x2, y2, strokeWidth) : [x2, y2];
    return el(
      'g',
      { opacity },
      el('line', { x1, y1, x2: ex, y2: ey, stroke: color, strokeWidth, strokeLinecap: 'round' }),
      type === 'arrow' ? arrowHead(x1, y1, x2, y2, strokeWidth, color) : null,
    );
  },
};
