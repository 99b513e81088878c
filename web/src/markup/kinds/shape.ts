// Boxes and circles (types "rect" and "ellipse").

import type { ShapeAnnot } from '../types';
import { boxEditing, hitStroke } from './editing';
import { boxCreation, boxKind, pressedBox, turnBox, type MarkupKind } from './kind';
import { el, type SvgAttrs, type SvgNode } from './svg';

function outline(annot: ShapeAnnot, paint: SvgAttrs): SvgNode {
  const { x, y, w, h } = annot;
  return annot.type === 'rect'
    ? el('rect', { x, y, width: w, height: h, ...paint })
    : el('ellipse', { cx: x + w / 2, cy: y + h / 2, rx: w / 2, ry: h / 2, ...paint });
}

export const shapeKind: MarkupKind<ShapeAnnot> = {
  styleGroup: 'shape',
  creation: boxCreation((type, x, y, style, s, base) => ({
    ...base,
    type,
    ...pressedBox(x, y),
    strokeWidth: style.shapeStyle === 'fill' ? 0 : style.strokeWidth * s,
    ...(style.shapeStyle === 'outline' ? {} : { fill: style.color }),
    fillOpacity: style.shapeStyle === 'both' ? 0.25 : 1,
  })),
  ...boxKind<ShapeAnnot>(),
  turn: turnBox,
  editing: boxEditing((annot, width) => hitStroke(outline(annot, {}), width, true)),
  drawPdf: (annot, painter) => {
    const fill = annot.fill
      ? { color: annot.fill, opacity: (annot.fillOpacity ?? 1) * annot.opacity }
      : null;
    const stroke =
      annot.strokeWidth > 0
        ? { color: annot.color, width: annot.strokeWidth, opacity: annot.opacity }
        : null;
    if (annot.type === 'rect') painter.rect(annot, fill, stroke);
    else painter.ellipse(annot, fill, stroke);
  },
  drawSvg: (annot) => {
    const { color, opacity, strokeWidth } = annot;
    return outline(annot, {
      fill: annot.fill ?? 'none',
      fillOpacity: annot.fillOpacity ?? 1,
      stroke: strokeWidth > 0 ? color : 'none',
      strokeWidth,
      opacity,
    });
  },
};
