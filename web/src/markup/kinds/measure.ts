// Measurements: a polyline whose real length shows on a calibrated page.

import { pillWidth } from '../labels';
import { formatLength } from '../measurement';
import { pointsBounds, polylineLength, polylineMidpoint } from '../points';
import type { MeasureAnnot, MeasureScale } from '../types';
import { pointsKind, union, type MarkupKind } from './kind';
import { drawPill, polylinePath, unit } from './painter';
import { pageScale } from './scale';
import { el, pointsAttr, screenPill, type SvgNode } from './svg';
import { frameOnly, hitStroke } from './editing';

export const NOT_CALIBRATED = 'not calibrated';
export const SET_SCALE = 'double-click to set scale';
const SCREEN_STROKE = 2.2;
const VERTEX_DOT = 2.5;
const TICK_HALF = 7;
const LABEL_OFFSET = 1.05 * 18;

export function measureLabel(annot: MeasureAnnot, scale: MeasureScale | null): string {
  if (!scale) return NOT_CALIBRATED;
  const value = formatLength(polylineLength(annot.points) * scale.unitsPerPt, scale.unit);
  return annot.label ? `${annot.label} · ${value}` : value;
}

export const measureKind: MarkupKind<MeasureAnnot> = {
  label: { anchor: (annot) => polylineMidpoint(annot.points), capitals: false, inLegend: false },
  // Without a scale the page asks for one, from the measurement's first segment.
  editor: (annot, scaled) =>
    scaled
      ? { kind: 'label' }
      : {
          kind: 'calibrate',
          line: { line: annot.points.slice(0, 4) as [number, number, number, number] },
        },
  readsPage: true,
  editing: frameOnly(({ points }, width) =>
    hitStroke(el('polyline', { points: pointsAttr(points) }), width),
  ),
  ...pointsKind<MeasureAnnot>(),
  drawPdf: (annot, painter) => {
    const { points, color, opacity, strokeWidth } = annot;
    if (points.length < 4) return;
    const stroke = { color, width: strokeWidth, opacity, roundCaps: true };
    painter.svgPath(polylinePath(painter, points), null, stroke);
    const n = points.length;
    const ends: [number, number, number, number, number, number][] = [
      [points[0]!, points[1]!, points[0]!, points[1]!, points[2]!, points[3]!],
      [
        points[n - 2]!,
        points[n - 1]!,
        points[n - 4]!,
        points[n - 3]!,
        points[n - 2]!,
        points[n - 1]!,
      ],
    ];
    for (const [ex, ey, ax, ay, bx, by] of ends) {
      const [dx, dy] = unit(ax, ay, bx, by);
      painter.line(
        ex - TICK_HALF * dy,
        ey + TICK_HALF * dx,
        ex + TICK_HALF * dy,
        ey - TICK_HALF * dx,
        stroke,
      );
    }
    const label = measureLabel(annot, pageScale(painter.annots, annot.page));
    const [px, py] = labelCentre(points);
    drawPill(painter, px, py, label, color, opacity, pillWidth(label, painter.u));
  },
  // The label sits off the line: the saved copy's box takes in a pill of the
  // longest label, so other viewers do not cut it off.
  drawingBounds: (annot, u) => {
    const box = pointsBounds(annot.points);
    if (annot.points.length < 4) return box;
    const [px, py] = labelCentre(annot.points);
    const width = pillWidth(`${annot.label ?? ''} · ~ 00000 ft`, u);
    return union(box, { x: px - width / 2, y: py - 9 * u, w: width, h: 18 * u });
  },
  drawSvg: (annot, { pageAnnots, scale: px }) => {
    const { points, color, opacity } = annot;
    if (points.length < 4) return null;
    // Drawn at a fixed screen width: the stored width is the saved copy's.
    const stroke = { stroke: color, strokeWidth: SCREEN_STROKE / px, strokeLinecap: 'round' };
    const n = points.length;
    const tick = (ex: number, ey: number, ax: number, ay: number, bx: number, by: number) => {
      const [dx, dy] = unit(ax, ay, bx, by);
      const half = TICK_HALF / px;
      return el('line', {
        x1: ex - half * dy,
        y1: ey + half * dx,
        x2: ex + half * dy,
        y2: ey - half * dx,
        ...stroke,
      });
    };
    const dots: SvgNode[] = [];
    for (let i = 2; i + 3 < n; i += 2) {
      dots.push(
        el('circle', { cx: points[i], cy: points[i + 1], r: VERTEX_DOT / px, fill: color }),
      );
    }
    const label = screenMeasureLabel(annot, pageScale(pageAnnots, annot.page));
    return el(
      'g',
      { opacity },
      el('polyline', {
        points: pointsAttr(points),
        fill: 'none',
        strokeLinejoin: 'round',
        ...stroke,
      }),
      tick(points[0]!, points[1]!, points[0]!, points[1]!, points[2]!, points[3]!),
      tick(
        points[n - 2]!,
        points[n - 1]!,
        points[n - 4]!,
        points[n - 3]!,
        points[n - 2]!,
        points[n - 1]!,
      ),
      ...dots,
      screenPill(...labelCentre(points, LABEL_OFFSET / px), label, color, px),
    );
  },
};

/** The pill's text on screen, which tells how to calibrate an uncalibrated page. */
export function screenMeasureLabel(annot: MeasureAnnot, scale: MeasureScale | null): string {
  return scale ? measureLabel(annot, scale) : SET_SCALE;
}

/** The pill's centre: off the chord's midpoint along its normal, on the side with y ≥ 0. */
function labelCentre(points: readonly number[], offset = LABEL_OFFSET): [number, number] {
  const n = points.length;
  const [mx, my] = polylineMidpoint(points);
  const [cx, cy] = unit(points[0]!, points[1]!, points[n - 2]!, points[n - 1]!);
  let [nx, ny] = [-cy, cx];
  if (ny < 0) [nx, ny] = [-nx, -ny];
  return [mx + offset * nx, my + offset * ny];
}
