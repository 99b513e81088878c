// Text boxes.

import type { TextAnnot } from '../types';
import { boxKind, keepUpright, textEditor, type MarkupKind } from './kind';
import { el, shownText, textArea } from './svg';
import { boxEditing } from './editing';

export const textKind: MarkupKind<TextAnnot> = {
  editor: textEditor,
  holdsText: true,
  styleGroup: 'text',
  // The whole box takes the press, not only the letters.
  editing: boxEditing(({ x, y, w, h }) =>
    el('rect', { x, y, width: w, height: h, fill: 'transparent' }),
  ),
  ...boxKind<TextAnnot>(),
  turn: keepUpright,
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
  drawSvg: (annot, context) =>
    el(
      'g',
      { opacity: annot.opacity },
      textArea(annot, shownText(annot, context), Math.max(20, annot.w), annot, context),
    ),
};
