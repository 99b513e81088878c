// Labelled arrows: a straight or smooth path through via points, with a label
// pill at its midpoint and an optional head at the end.

import { pathCommand } from '../numbers';
import { offsetPoints, pointsBounds, turnPoints } from '../points';
import type { LArrowAnnot, PointList, PointMapper } from '../types';
import { pillWidth } from '../labels';
import { polylineMidpoint } from '../points';
import { labelEditor, turnTwoPoints, union, type MarkupKind } from './kind';
import { drawArrowHead, drawPill } from './painter';
import { arrowHead, el, labelPart, labelPill, pillShows } from './svg';
import { endHandles, hitStroke, moveEnd } from './editing';

const identity: PointMapper = (x, y) => [x, y];

/** Start, the via points, end. */
export function larrowPoints(annot: LArrowAnnot): number[] {
  return [annot.x1, annot.y1, ...(annot.via ?? []), annot.x2, annot.y2];
}

export const larrowKind: MarkupKind<LArrowAnnot> = {
  label: {
    anchor: (annot) => {
      const [x, y] = polylineMidpoint(larrowPoints(annot));
      return [x + (annot.labelDx ?? 0), y + (annot.labelDy ?? 0)];
    },
    capitals: true,
    inLegend: true,
  },
  editor: labelEditor,
  editing: {
    // The hit path runs to the very tip, where the visible one stops at the head.
    hitArea: (annot, width) =>
      hitStroke(el('path', { d: larrowPath(annot, identity, larrowPoints(annot)) }), width),
    frame: false,
    movable: true,
    handles: endHandles,
    reshape: (orig, mode, g) => {
      if (mode.kind === 'endpoint') return moveEnd(orig, mode.which, g);
      if (mode.kind !== 'label') return orig;
      return { ...orig, labelDx: (orig.labelDx ?? 0) + g.dx, labelDy: (orig.labelDy ?? 0) + g.dy };
    },
  },
  bounds: (annot) => pointsBounds(larrowPoints(annot)),
  offset: (annot, dx, dy) => ({
    ...annot,
    x1: annot.x1 + dx,
    y1: annot.y1 + dy,
    x2: annot.x2 + dx,
    y2: annot.y2 + dy,
    ...(annot.via ? { via: offsetPoints(annot.via, dx, dy) } : {}),
  }),
  turn: (annot, turn) => {
    const [labelDx, labelDy] = turn.vector(annot.labelDx ?? 0, annot.labelDy ?? 0);
    return {
      ...turnTwoPoints(annot, turn),
      ...(annot.via ? { via: turnPoints(annot.via, turn) } : {}),
      ...(annot.labelDx !== undefined || annot.labelDy !== undefined ? { labelDx, labelDy } : {}),
    };
  },
  drawPdf: (annot, painter) => {
    const { color, opacity, strokeWidth, label } = annot;
    painter.svgPath(larrowPath(annot, painter.svgPoint), null, {
      color,
      width: strokeWidth,
      opacity,
      roundCaps: true,
      ...(annot.dashed ? { dash: [2.5 * strokeWidth, 2 * strokeWidth] } : {}),
    });
    if (annot.head) {
      const [x0, y0, x1, y1] = larrowLastSegment(annot);
      drawArrowHead(painter, x0, y0, x1, y1, larrowHeadLength(annot), color, opacity);
    }
    if (!label) return;
    const [ax, ay] = polylineMidpoint(larrowPoints(annot));
    const px = ax + (annot.labelDx ?? 0);
    const py = ay + (annot.labelDy ?? 0);
    if (Math.hypot(px - ax, py - ay) > LABEL_CONNECTOR_DISTANCE) {
      painter.line(ax, ay, px, py, { color, width: Math.max(1.2, 0.4 * strokeWidth), opacity });
    }
    drawPill(painter, px, py, label, color, opacity, pillWidth(label, painter.u));
  },
  drawingBounds: (annot, u) => {
    const box = pointsBounds(larrowPoints(annot));
    if (!annot.label) return box;
    const width = pillWidth(annot.label, u);
    const [ax, ay] = polylineMidpoint(larrowPoints(annot));
    const px = ax + (annot.labelDx ?? 0);
    const py = ay + (annot.labelDy ?? 0);
    return union(box, { x: px - width / 2, y: py - 9 * u, w: width, h: 18 * u });
  },
  drawSvg: (annot, context) => {
    const u = context.unit;
    const { color, opacity, strokeWidth, label } = annot;
    const line = el('path', {
      d: larrowPath(annot),
      fill: 'none',
      stroke: color,
      strokeWidth,
      strokeLinecap: 'round',
      strokeLinejoin: annot.sharp ? 'miter' : 'round',
      strokeDasharray: annot.dashed ? `${2.5 * strokeWidth} ${2 * strokeWidth}` : undefined,
    });
    const head = annot.head ? arrowHead(...larrowLastSegment(annot), strokeWidth, color) : null;
    if (!pillShows(annot, context)) return el('g', { opacity }, line, head);
    const [ax, ay] = polylineMidpoint(larrowPoints(annot));
    const px = ax + (annot.labelDx ?? 0);
    const py = ay + (annot.labelDy ?? 0);
    const connector =
      Math.hypot(px - ax, py - ay) > LABEL_CONNECTOR_DISTANCE * u
        ? el('line', {
            x1: ax,
            y1: ay,
            x2: px,
            y2: py,
            stroke: color,
            strokeWidth: Math.max(1.2, 0.4 * strokeWidth),
          })
        : null;
    return el(
      'g',
      { opacity },
      line,
      head,
      connector,
      labelPart(labelPill(px, py, label ?? '', color, u)),
    );
  },
};

const LABEL_CONNECTOR_DISTANCE = 12;

/** The head's length; the renderers draw it with its tip at the true end. */
export function larrowHeadLength(annot: LArrowAnnot): number {
  return Math.max(8, 3.5 * annot.strokeWidth);
}

/** [x1, y1, x2, y2] of the last segment: the head's direction, its end the tip. */
export function larrowLastSegment(annot: LArrowAnnot): [number, number, number, number] {
  const points = larrowPoints(annot);
  const n = points.length;
  return [points[n - 4]!, points[n - 3]!, points[n - 2]!, points[n - 1]!];
}

/** The points the line is drawn through: with a head, the end stops inside the head. */
export function larrowDrawingPoints(annot: LArrowAnnot): number[] {
  const points = larrowPoints(annot);
  if (!annot.head) return points;
  const [x0, y0, x1, y1] = larrowLastSegment(annot);
  const length = Math.hypot(x1 - x0, y1 - y0);
  if (length === 0) return points;
  const pullBack = 0.85 * larrowHeadLength(annot);
  const n = points.length;
  points[n - 2] = x1 - ((x1 - x0) / length) * pullBack;
  points[n - 1] = y1 - ((y1 - y0) / length) * pullBack;
  return points;
}

/**
 * Path text of the arrow's line: straight segments when `sharp`, else a
 * uniform Catmull-Rom spline through every point, written as cubic curves.
 */
export function larrowPath(
  annot: LArrowAnnot,
  mapper: PointMapper = identity,
  points: PointList = larrowDrawingPoints(annot),
): string {
  const count = Math.floor(points.length / 2);
  const at = (k: number): [number, number] => {
    const i = Math.min(count - 1, Math.max(0, k));
    return [points[2 * i]!, points[2 * i + 1]!];
  };
  const commands = [pathCommand('M', ...mapper(...at(0)))];
  if (annot.sharp || count <= 2) {
    for (let i = 1; i < count; i++) commands.push(pathCommand('L', ...mapper(...at(i))));
    return commands.join(' ');
  }
  for (let i = 0; i <= count - 2; i++) {
    const [px, py] = at(i);
    const [nx, ny] = at(i + 1);
    const [bx, by] = at(i - 1);
    const [ax, ay] = at(i + 2);
    const c1 = mapper(px + (nx - bx) / 6, py + (ny - by) / 6);
    const c2 = mapper(nx - (ax - px) / 6, ny - (ay - py) / 6);
    commands.push(pathCommand('C', ...c1, ...c2, ...mapper(nx, ny)));
  }
  return commands.join(' ');
}
