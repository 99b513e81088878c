// Measurements: a polyline whose real length shows on a calibrated page.

import { pillWidth } from '../labels';
import { formatLength } from '../measurement';
import { pointsBounds, polylineLength, polylineMidpoint } from '../points';
import type { MeasureAnnot, MeasureScale } from '../types';
import { pointsKind, union, type MarkupKind } from './kind';
import { drawPill, polylinePath, unit } from './painter';
import { pageScale } from './scale';
import { el, labelPill, pointsAttr } from './svg';
import { frameOnly, hitStroke } from './editing';

export const NOT_CALIBRATED = 'not calibrated';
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
  drawSvg: (annot, { pageAnnots, unit: u }) => {
    const { points, color, opacity, strokeWidth } = annot;
    if (points.length < 4) return null;
    const stroke = { stroke: color, strokeWidth, strokeLinecap: 'round' };
    const n = points.length;
    const tick = (ex: number, ey: number, ax: number, ay: number, bx: number, by: number) => {
      const [dx, dy] = unit(ax, ay, bx, by);
      return el('line', {
        x1: ex - TICK_HALF * dy,
        y1: ey + TICK_HALF * dx,
        x2: ex + TICK_HALF * dy,
        y2: ey - TICK_HALF * dx,
        ...stroke,
      });
    };
    const [px, py] = polylineMidpoint(points);
    const label = measureLabel(annot, pageScale(pageAnnots, annot.page));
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
      labelPill(px, py, label, color, u),
    );
  },
};

/** The pill's centre: off the chord's midpoint along its normal, on the side with y ≥ 0. */
function labelCentre(points: readonly number[]): [number, number] {
  const n = points.length;
  const [mx, my] = polylineMidpoint(points);
  const [cx, cy] = unit(points[0]!, points[1]!, points[n - 2]!, points[n - 1]!);
  let [nx, ny] = [-cy, cx];
  if (ny < 0) [nx, ny] = [-nx, -ny];
  return [mx + LABEL_OFFSET * nx, my + LABEL_OFFSET * ny];
}
