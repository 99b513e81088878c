// Legends: a box listing the labels and colours used on the page.

import type { LegendAnnot } from '../types';
import { boxKind, keepUpright, type MarkupKind } from './kind';
import { DARK_TEXT, WHITE } from './painter';
import { el, LABEL_FONT } from './svg';
import { frameOnly } from './editing';

const BORDER = '#111827';

export const legendKind: MarkupKind<LegendAnnot> = {
  editing: frameOnly(),
  ...boxKind<LegendAnnot>(),
  turn: keepUpright,
  drawPdf: (annot, painter) => {
    const { x, y, opacity } = annot;
    painter.rect(
      annot,
      { color: WHITE, opacity: 0.95 * opacity },
      { color: DARK_TEXT, width: 1, opacity },
    );
    const label = { color: DARK_TEXT, opacity: 1, bold: true };
    painter.text('LEGEND:', x + 8, y + 14, { ...label, size: 11 });
    annot.entries.forEach((entry, i) => {
      painter.rect(
        { x: x + 8, y: y + 22 + 16 * i, w: 18, h: 10 },
        { color: entry.color, opacity: 1 },
        null,
      );
      painter.text(entry.label, x + 32, y + 30.5 + 16 * i, { ...label, size: 9.5 });
    });
  },
  drawSvg: (annot) => {
    const { x, y, w, h, opacity } = annot;
    const label = (tx: number, ty: number, text: string, size: number) =>
      el(
        'text',
        { x: tx, y: ty, fill: BORDER, fontFamily: LABEL_FONT, fontWeight: 700, fontSize: size },
        text,
      );
    return el(
      'g',
      { opacity },
      el('rect', {
        x,
        y,
        width: w,
        height: h,
        fill: '#fff',
        fillOpacity: 0.95,
        stroke: BORDER,
        strokeWidth: 1,
      }),
      label(x + 8, y + 14, 'LEGEND:', 11),
      ...annot.entries.flatMap((entry, k) => [
        el('rect', { x: x + 8, y: y + 22 + 16 * k, width: 18, height: 10, fill: entry.color }),
        label(x + 32, y + 30.5 + 16 * k, entry.label, 9.5),
      ]),
    );
  },
};
