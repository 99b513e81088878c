// Text boxes.

import type { TextAnnot } from '../types';
import { boxKind, keepUpright, textEditor, type MarkupKind } from './kind';
import { el, wrappedLines } from './svg';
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
      'text',
      {
        x: annot.x,
        y: annot.y + annot.fontSize,
        fill: annot.color,
        opacity: annot.opacity,
        fontSize: annot.fontSize,
        fontFamily: context.fontCss(annot.fontFamily),
        fontWeight: annot.bold ? 700 : 400,
        fontStyle: annot.italic ? 'italic' : 'normal',
      },
      ...wrappedLines(annot.text, annot.x, Math.max(20, annot.w), annot, context),
    ),
};
