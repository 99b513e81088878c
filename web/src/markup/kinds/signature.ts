// Placed signatures.

import type { SignatureAnnot } from '../types';
import { boxKind, keepUpright, type MarkupKind } from './kind';
import { DARK_TEXT } from './painter';
import { el, LABEL_FONT } from './svg';
import { boxEditing } from './editing';

const dateSize = (h: number) => Math.max(8, 0.2 * h);
const DATE_GAP = 5;
const DARK_TEXT_CSS = '#111827';

/** How far the date, drawn beside a signature of height h, reaches past the image's right edge. */
export function signatureDateReach(dateText: string, h: number): number {
  return DATE_GAP + [...dateText].length * dateSize(h) * 0.6 + 8;
}

export const signatureKind: MarkupKind<SignatureAnnot> = {
  editing: boxEditing(),
  ...boxKind<SignatureAnnot>(),
  turn: keepUpright,
  drawPdf: (annot, painter) => {
    const { x, y, w, h } = annot;
    painter.image(annot.id, annot, annot.opacity);
    if (annot.dateText) {
      painter.text(annot.dateText, x + w + DATE_GAP, y + h - 4, {
        size: dateSize(h),
        color: DARK_TEXT,
        opacity: 1,
      });
    }
  },
  drawingBounds: ({ x, y, w, h, dateText }) => {
    if (!dateText) return { x, y, w, h };
    return { x, y, w: w + signatureDateReach(dateText, h), h };
  },
  drawSvg: ({ x, y, w, h, imageData, opacity, dateText }) =>
    el(
      'g',
      { opacity },
      el('image', {
        href: imageData,
        x,
        y,
        width: w,
        height: h,
        preserveAspectRatio: 'xMidYMid meet',
      }),
      dateText
        ? el(
            'text',
            {
              x: x + w + DATE_GAP,
              y: y + h - 4,
              fill: DARK_TEXT_CSS,
              fontFamily: LABEL_FONT,
              fontSize: dateSize(h),
            },
            dateText,
          )
        : null,
    ),
};
