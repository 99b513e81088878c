// Boxes and circles (types "rect" and "ellipse").

import type { ShapeAnnot } from '../types';
import { boxKind, type MarkupKind } from './kind';

export const shapeKind: MarkupKind<ShapeAnnot> = {
  ...boxKind<ShapeAnnot>(),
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
};
