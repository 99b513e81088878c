// Placed signatures.

import type { SignatureAnnot } from '../types';
import { boxKind, keepUpright, type MarkupKind } from './kind';
import { DARK_TEXT } from './painter';
import { el } from './svg';
import { boxEditing } from './editing';

const dateSize = (h: number) => Math.max(8, 0.2 * h);

export const signatureKind: MarkupKind<SignatureAnnot> = {
  editing: boxEditing(),
  ...boxKind<SignatureAnnot>(),
  turn: keepUpright,
  drawPdf: (annot, painter) => {
    const { x, y, w, h } = annot;
    painter.image(annot.id, annot, annot.opacity);
    if (annot.dateText) {
      painter.text(annot.dateText, x + w + 5, y + h - 4, {
        size: dateSize(h),
        color: DARK_TEXT,
        opacity: 1,
      });
    }
  },
  drawingBounds: ({ x, y, w, h, dateText }) => {
    if (!dateText) return { x, y, w, h };
    const width = [...dateText].length * dateSize(h) * 0.6 + 8;
    return { x, y, w: w + 5 + width, h };
  },
  // The date stays out of the on-screen drawing.
  drawSvg: ({ x, y, w, h, imageData, opacity }) =>
    el('image', {
      href: imageData,
      x,
      y,
      width: w,
      height: h,
      preserveAspectRatio: 'xMidYMid meet',
      opacity,
    }),
};
