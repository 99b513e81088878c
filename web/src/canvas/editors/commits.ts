// What committing an in-place editor changes, as patches the overlay stores
// with one undo step, and where a label's editor sits.

import {
  larrowPoints,
  polylineMidpoint,
  textBoxHeight,
  wrapLines,
  type Annot,
  type TextMeasure,
} from '../../markup';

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

const LABELLED: ReadonlySet<string> = new Set(['callout', 'larrow', 'crane', 'measure']);

/** Labels are stored trimmed; those of callouts, arrows and cranes in capitals. */
export function commitLabel(annot: Annot, typed: string): Partial<Annot> | null {
  if (!LABELLED.has(annot.type) || !labelAnchor(annot)) return null;
  const trimmed = typed.trim();
  const label = annot.type === 'measure' ? trimmed : trimmed.toUpperCase();
  const stored = 'label' in annot ? (annot.label ?? '') : '';
  return label === stored ? null : { label };
}

/** The label's anchor in page points. */
export function labelAnchor(annot: Annot): [number, number] | null {
  switch (annot.type) {
    case 'callout':
      return [annot.x + annot.w / 2 + annot.labelDx, annot.y + annot.h / 2 + annot.labelDy];
    case 'larrow': {
      const [x, y] = polylineMidpoint(larrowPoints(annot));
      return [x + (annot.labelDx ?? 0), y + (annot.labelDy ?? 0)];
    }
    case 'measure':
      return polylineMidpoint(annot.points);
    case 'crane':
      return [annot.cx, annot.cy + 0.62 * Math.min(72, Math.max(24, 0.45 * annot.r1)) + 9];
    default:
      return null;
  }
}
