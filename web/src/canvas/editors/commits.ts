// What committing an in-place editor changes, as patches the overlay stores
// with one undo step, and where a label's editor sits.

import {
  labelOf,
  newAnnotId,
  textBoxHeight,
  wrapLines,
  type Annot,
  type TextEditAnnot,
  type TextMeasure,
} from '../../markup';
import type { TextColors } from '../textedit/colors';
import type { PageTextBlock } from '../textedit/textBlocks';

export type TextBoxCommit =
  { kind: 'delete' } | { kind: 'update'; patch: Partial<Annot> } | { kind: 'none' };

/** The width a text box's or leader's text wraps in. */
export function textWrapWidth(annot: Annot): number {
  if (annot.type === 'leader') return Math.max(20, annot.w - 8);
  return 'w' in annot ? Math.max(20, annot.w) : 0;
}

/**
 * A text box or leader takes the text and the height of the lines it wraps
 * to in its width; an emptied one goes. A note takes any text, even none.
 */
export function commitTextBox(annot: Annot, text: string, measure: TextMeasure): TextBoxCommit {
  if (annot.type === 'note') {
    return text === annot.text ? { kind: 'none' } : { kind: 'update', patch: { text } };
  }
  if (annot.type !== 'text' && annot.type !== 'leader') return { kind: 'none' };
  if (text.trim() === '') return { kind: 'delete' };
  const lines = wrapLines(text, textWrapWidth(annot), measure).length;
  const h = textBoxHeight(lines, annot.fontSize);
  if (text === annot.text && h === annot.h) return { kind: 'none' };
  return { kind: 'update', patch: { text, h } };
}

/** A page-text block open in its editor, with the colours sampled round it. */
export interface OpenTextBlock extends TextColors {
  block: PageTextBlock;
}

/** Wrapped text and the height from the top to below its last line, at the first baseline given. */
function replacedText(
  typed: string,
  width: number,
  fontSize: number,
  measure: TextMeasure,
  baseline: number,
  lineStep: number,
) {
  if (typed === '') return { text: '', height: 0 };
  const lines = wrapLines(typed, Math.max(width, 4 * fontSize), measure);
  return {
    text: lines.join('\n'),
    height: baseline + (lines.length - 1) * lineStep + 0.25 * fontSize,
  };
}

/**
 * The patch over a page-text block: the block padded on every side in the
 * sampled background, with the typed text wrapped to the block's width and
 * its first line on the block's first baseline. The text is measured in the
 * face it is written in, which may run wider than the page's own: the patch
 * is then widened to the block's widest line in that face, so that a line
 * left as it was never wraps. Null when nothing changed; an emptied block
 * gives a patch with no text, which hides the old one.
 */
export function commitTextBlock(
  open: OpenTextBlock,
  typed: string,
  page: number,
  measure: TextMeasure,
): TextEditAnnot | null {
  const { block } = open;
  const trimmed = typed.trimEnd();
  if (trimmed === block.text) return null;
  const pad = Math.max(1.5, 0.15 * block.fontSize);
  const width = Math.max(block.w, ...block.text.split('\n').map(measure));
  const { text, height } = replacedText(
    trimmed,
    width,
    block.fontSize,
    measure,
    block.baseline,
    block.lineHeight,
  );
  return {
    id: newAnnotId(),
    page,
    type: 'textedit',
    color: open.color,
    opacity: 1,
    x: block.x - pad,
    y: block.y - pad,
    w: width + 2 * pad,
    h: Math.max(block.h, height) + 2 * pad,
    text,
    fontSize: block.fontSize,
    lineHeight: block.lineHeight,
    fontFamily: block.fontFamily,
    bold: block.bold,
    italic: block.italic,
    bg: open.bg,
    baseline: block.baseline + pad,
    indent: pad,
  };
}

/** A stored patch's new text, rewrapped; the patch grows to fit and never shrinks. Null when unchanged. */
export function commitTextEdit(
  annot: TextEditAnnot,
  typed: string,
  measure: TextMeasure,
): Partial<TextEditAnnot> | null {
  const trimmed = typed.trimEnd();
  if (trimmed === annot.text) return null;
  const step = annot.lineHeight || 1.25 * annot.fontSize;
  const { text, height } = replacedText(
    trimmed,
    annot.w - 2 * annot.indent,
    annot.fontSize,
    measure,
    annot.baseline,
    step,
  );
  return { text, h: Math.max(annot.h, height + annot.indent) };
}

/** Labels are stored trimmed, in capitals where the kind wants them. */
export function commitLabel(annot: Annot, typed: string): Partial<Annot> | null {
  const kindLabel = labelOf(annot);
  if (!kindLabel) return null;
  const trimmed = typed.trim();
  const label = kindLabel.capitals ? trimmed.toUpperCase() : trimmed;
  const stored = 'label' in annot ? (annot.label ?? '') : '';
  return label === stored ? null : { label };
}

/** The label's anchor in page points, with the page drawn at px screen pixels a point. */
export function labelAnchor(annot: Annot, px: number): [number, number] | null {
  return labelOf(annot)?.anchor(annot, px) ?? null;
}
