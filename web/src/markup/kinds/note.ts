// Sticky notes: a 20 × 20 icon whose text shows on demand.

import type { NoteAnnot } from '../types';
import { textEditor, uprightBox, type MarkupKind } from './kind';
import { DARK_TEXT } from './painter';
import { el } from './svg';
import { frameOnly } from './editing';

export const NOTE_ICON_SIZE = 20;
const NOTE_TEXT_WIDTH = 170;
// The icon's three lines of writing: their height in it and their length.
const NOTE_LINES = [
  [6, 12],
  [10, 12],
  [14, 8],
] as const;

export const noteKind: MarkupKind<NoteAnnot> = {
  editor: textEditor,
  editing: frameOnly(),
  bounds: ({ x, y }) => ({ x, y, w: NOTE_ICON_SIZE, h: NOTE_ICON_SIZE }),
  offset: (annot, dx, dy) => ({ ...annot, x: annot.x + dx, y: annot.y + dy }),
  turn: (annot, turn) => {
    const { x, y } = uprightBox(
      { x: annot.x, y: annot.y, w: NOTE_ICON_SIZE, h: NOTE_ICON_SIZE },
      turn,
    );
    return { ...annot, x, y };
  },
  drawPdf: ({ x, y, text, color, opacity }, painter) => {
    painter.rect({ x, y, w: NOTE_ICON_SIZE, h: NOTE_ICON_SIZE }, { color, opacity }, null);
    if (!text.trim()) return;
    painter.text(text, x + 26, y + 9, {
      size: 9,
      color: DARK_TEXT,
      opacity: 1,
      maxWidth: NOTE_TEXT_WIDTH,
      lineHeight: 11,
    });
  },
  drawingBounds: ({ x, y, text }) => {
    const icon = { x, y, w: NOTE_ICON_SIZE, h: NOTE_ICON_SIZE };
    if (!text.trim()) return icon;
    const lines = Math.ceil((5.3 * [...text].length) / NOTE_TEXT_WIDTH) + 1;
    const box = { x: x + 26, y, w: 176, h: Math.max(20, 11 * lines + 4) };
    return { x, y, w: box.x + box.w - x, h: Math.max(icon.h, box.h) };
  },
  drawSvg: ({ x, y, color, opacity }) =>
    el(
      'g',
      { opacity },
      el('rect', { x, y, width: NOTE_ICON_SIZE, height: NOTE_ICON_SIZE, rx: 3, fill: color }),
      ...NOTE_LINES.map(([dy, length]) =>
        el('line', {
          x1: x + 4,
          y1: y + dy,
          x2: x + 4 + length,
          y2: y + dy,
          stroke: '#fff',
          strokeWidth: 1.6,
          strokeLinecap: 'round',
        }),
      ),
    ),
};
