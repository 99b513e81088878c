// Freehand strokes.

import type { InkAnnot } from '../types';
import { pointsKind, type MarkupKind } from './kind';
import { polylinePath } from './painter';
import { el, pointsAttr } from './svg';
import { frameOnly, hitStroke } from './editing';

export const inkKind: MarkupKind<InkAnnot> = {
  editing: frameOnly(({ points }, width) =>
    hitStroke(el('polyline', { points: pointsAttr(points) }), width),
  ),
  ...pointsKind<InkAnnot>(),
  drawPdf: ({ points, color, strokeWidth, opacity }, painter) => {
    if (points.length < 4) return;
    painter.svgPath(polylinePath(painter, points), null, {
      color,
      width: strokeWidth,
      opacity,
      roundCaps: true,
    });
  },
  drawSvg: ({ points, color, strokeWidth, opacity }) =>
    el('polyline', {
      points: pointsAttr(points),
      fill: 'none',
      stroke: color,
      strokeWidth,
      strokeLinecap: 'round',
      strokeLinejoin: 'round',
      opacity,
    }),
};
