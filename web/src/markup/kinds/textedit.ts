// Replaced page text: a box that covers the old text and holds the new one.

import type { TextEditAnnot } from '../types';
import { keepUpright, pinnedOffset, textEditor, type MarkupKind } from './kind';
import { el, styled } from './svg';
import { frameOnly } from './editing';

export const textEditKind: MarkupKind<TextEditAnnot> = {
  editor: textEditor,
  holdsText: true,
  editing: { ...frameOnly(), movable: false },
  bounds: ({ x, y, w, h }) => ({ x, y, w, h }),
  // It belongs to the page text it replaces, so it never moves on its own.
  offset: pinnedOffset,
  followPage: (annot, dx, dy) => ({ ...annot, x: annot.x + dx, y: annot.y + dy }),
  turn: keepUpright,
  drawPdf: (annot, painter) => {
    painter.rect(annot, { color: annot.bg, opacity: annot.opacity }, null);
    if (!annot.text) return;
    painter.text(annot.text, annot.x + annot.indent, annot.y + annot.baseline, {
      size: annot.fontSize,
      family: annot.fontFamily,
      bold: annot.bold,
      italic: annot.italic,
      color: annot.color,
      opacity: annot.opacity,
      lineHeight: annot.lineHeight || 1.25 * annot.fontSize,
    });
  },
  drawSvg: (annot, { fontCss }) => {
    const { x, y, w, h, fontSize, color } = annot;
    const lineHeight = annot.lineHeight || 1.25 * fontSize;
    const lines = annot.text.split('\n').map((line, i) =>
      styled(
        el(
          'text',
          {
            x: x + annot.indent,
            y: y + annot.baseline + i * lineHeight,
            fill: color,
            fontSize,
            fontFamily: fontCss(annot.fontFamily),
            fontWeight: annot.bold ? 700 : 400,
            fontStyle: annot.italic ? 'italic' : 'normal',
          },
          line,
        ),
        { whiteSpace: 'pre' },
      ),
    );
    return el(
      'g',
      { opacity: annot.opacity },
      el('rect', { x, y, width: w, height: h, fill: annot.bg }),
      ...lines,
    );
  },
};
