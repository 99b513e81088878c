// Image and badge stamps.

import type { StampAnnot } from '../types';
import { boxKind, keepUpright, type MarkupKind } from './kind';
import { el, LABEL_FONT } from './svg';
import { boxEditing } from './editing';

const MIN_BADGE_TEXT = 5;

export const stampKind: MarkupKind<StampAnnot> = {
  editing: boxEditing(),
  ...boxKind<StampAnnot>(),
  turn: keepUpright,
  drawPdf: (annot, painter) => {
    const { x, y, w, h, color, opacity } = annot;
    if (annot.imageData) {
      painter.image(annot.id, annot, opacity);
      return;
    }
    if (annot.label === undefined) return;
    painter.rect(annot, null, { color, width: 0.08 * h, opacity });
    const style = (size: number) => ({ size, bold: true, color, opacity });
    let size = 0.5 * h;
    while (size > MIN_BADGE_TEXT && painter.textWidth(annot.label, style(size)) > w - 0.5 * h) {
      size -= 1;
    }
    const width = painter.textWidth(annot.label, style(size));
    painter.text(annot.label, x + w / 2 - width / 2, y + h / 2 + 0.36 * size, style(size));
  },
  drawSvg: ({ x, y, w, h, color, opacity, imageData, label }) => {
    if (imageData) {
      return el('image', {
        href: imageData,
        x,
        y,
        width: w,
        height: h,
        preserveAspectRatio: 'none',
        opacity,
      });
    }
    const size = 0.5 * h;
    return el(
      'g',
      { opacity },
      // Filled with nothing visible, so the whole badge takes the press.
      el('rect', {
        x,
        y,
        width: w,
        height: h,
        rx: 0.14 * h,
        fill: 'transparent',
        stroke: color,
        strokeWidth: 0.08 * h,
      }),
      label
        ? el(
            'text',
            {
              x: x + w / 2,
              y: y + h / 2,
              fill: color,
              fontWeight: 700,
              fontFamily: LABEL_FONT,
              fontSize: size,
              letterSpacing: 0.08 * size,
              textAnchor: 'middle',
              dominantBaseline: 'central',
              textLength: Math.max(0, Math.min(w - 0.5 * h, [...label].length * size * 0.72)),
              lengthAdjust: 'spacingAndGlyphs',
            },
            label,
          )
        : null,
    );
  },
};
