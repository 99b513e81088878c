// Leaders: a text box with a line to an arrow tip.

import type { LeaderAnnot } from '../types';
import { textEditor, uprightBox, union, type MarkupKind } from './kind';
import { arrowHeadLength } from './line';
import { drawArrowHead, unit, WHITE } from './painter';
import { arrowHead, arrowShaftEnd, el, shownText, textArea } from './svg';
import { cornerHandles, resizeBox } from './editing';

export const leaderKind: MarkupKind<LeaderAnnot> = {
  editor: textEditor,
  holdsText: true,
  styleGroup: 'text',
  editing: {
    hitArea: () => null,
    frame: true,
    movable: true,
    handles: (annot) => [
      ...cornerHandles(annot),
      { x: annot.tipX, y: annot.tipY, cursor: 'crosshair', mode: { kind: 'endpoint', which: 1 } },
    ],
    reshape: (orig, mode, g) => {
      if (mode.kind === 'resize') return { ...orig, ...resizeBox(orig, mode.grip, g) };
      if (mode.kind === 'endpoint')
        return { ...orig, tipX: orig.tipX + g.dx, tipY: orig.tipY + g.dy };
      return orig;
    },
  },
  // The text box only; the tip is not included.
  bounds: ({ x, y, w, h }) => ({ x, y, w, h }),
  offset: (annot, dx, dy) => ({
    ...annot,
    x: annot.x + dx,
    y: annot.y + dy,
    tipX: annot.tipX + dx,
    tipY: annot.tipY + dy,
  }),
  // The text stays upright; its tip turns with the content it points at.
  turn: (annot, turn) => {
    const [tipX, tipY] = turn.point(annot.tipX, annot.tipY);
    return { ...annot, ...uprightBox(annot, turn), tipX, tipY };
  },
  drawPdf: (annot, painter) => {
    const { x, y, w, color, opacity, strokeWidth, tipX, tipY, fontSize } = annot;
    const [ax, ay] = leaderAnchor(annot);
    const length = arrowHeadLength(strokeWidth);
    const [dx, dy] = unit(ax, ay, tipX, tipY);
    painter.line(ax, ay, tipX - 0.85 * length * dx, tipY - 0.85 * length * dy, {
      color,
      width: strokeWidth,
      opacity,
      roundCaps: true,
    });
    drawArrowHead(painter, ax, ay, tipX, tipY, length, color, opacity);
    painter.rect(
      annot,
      { color: WHITE, opacity: 0.92 * opacity },
      { color, width: Math.max(1.2, 0.7 * strokeWidth), opacity },
    );
    painter.text(annot.text, x + 4, y + 3 + fontSize, {
      size: fontSize,
      family: annot.fontFamily,
      bold: annot.bold,
      italic: annot.italic,
      color,
      opacity,
      lineHeight: 1.25 * fontSize,
      maxWidth: Math.max(20, w - 8),
    });
  },
  drawingBounds: ({ x, y, w, h, tipX, tipY }) =>
    union({ x, y, w, h }, { x: tipX - 10, y: tipY - 10, w: 20, h: 20 }),
  drawSvg: (annot, context) => {
    const { x, y, w, h, color, opacity, strokeWidth, tipX, tipY } = annot;
    const [ax, ay] = leaderAnchor(annot);
    const [ex, ey] = arrowShaftEnd(ax, ay, tipX, tipY, strokeWidth);
    return el(
      'g',
      { opacity },
      el('line', {
        x1: ax,
        y1: ay,
        x2: ex,
        y2: ey,
        stroke: color,
        strokeWidth,
        strokeLinecap: 'round',
      }),
      arrowHead(ax, ay, tipX, tipY, strokeWidth, color),
      el('rect', {
        x,
        y,
        width: w,
        height: h,
        rx: 3,
        fill: '#fff',
        fillOpacity: 0.92,
        stroke: color,
        strokeWidth: Math.max(1.2, 0.7 * strokeWidth),
      }),
      textArea(
        { x: x + 4, y: y + 3, w: Math.max(1, w - 8), h: Math.max(1, h - 6) },
        shownText(annot, context),
        Math.max(20, w - 8),
        annot,
        context,
      ),
    );
  },
};

/** Where the line from the box's centre to the tip leaves the box; the tip when it lies inside. */
export function leaderAnchor({ x, y, w, h, tipX, tipY }: LeaderAnnot): [number, number] {
  const cx = x + w / 2;
  const cy = y + h / 2;
  const dx = tipX - cx;
  const dy = tipY - cy;
  if (dx === 0 && dy === 0) return [cx, cy];
  const limitX = dx === 0 ? Infinity : w / 2 / Math.abs(dx);
  const limitY = dy === 0 ? Infinity : h / 2 / Math.abs(dy);
  const t = Math.min(limitX, limitY, 1);
  return [cx + t * dx, cy + t * dy];
}
