// Text boxes.

import type { TextAnnot } from '../types';
import { boxKind, type MarkupKind } from './kind';

export const textKind: MarkupKind<TextAnnot> = {
  ...boxKind<TextAnnot>(),
  drawPdf: (annot, painter) => {
    painter.text(annot.text, annot.x, annot.y + annot.fontSize, {
      size: annot.fontSize,
      family: annot.fontFamily,
      bold: annot.bold,
      italic: annot.italic,
      color: annot.color,
      opacity: annot.opacity,
      lineHeight: 1.25 * annot.fontSize,
      maxWidth: Math.max(20, annot.w),
    });
  },
};
