// Form fields placed on the page: naming, tab order, and what of them is
// drawn into content (the label and the signature placeholder; the other
// kinds become AcroForm fields).

import type { Annot, Box, FormFieldAnnot } from '../types';
import { boxKind, keepUpright, union, type MarkupKind } from './kind';
import type { PdfPainter, Rgb } from './painter';
import { el } from './svg';
import { boxEditing, eightHandles } from './editing';

const LABEL_GREY: Rgb = { r: 0.22, g: 0.26, b: 0.32 };
const REQUIRED_RED: Rgb = { r: 0.86, g: 0.15, b: 0.15 };
const PLACEHOLDER_AMBER: Rgb = { r: 0.96, g: 0.62, b: 0.04 };
const DEFAULT_LABEL_SIZE = 9;
const COVERED_SHARE = 0.4;

/** Lower-case identifier: runs of other characters than a-z and 0-9 become one "_". */
export function slugify(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
}

/** A hand-typed name wins; else the name follows the label; else the stored name. */
export function fieldNameOf(field: FormFieldAnnot): string {
  if (field.nameCustom && field.name) return field.name;
  return slugify(field.label ?? '') || field.name;
}

/** Rows 12 pt high, then left to right. */
export function readingOrderKey(field: FormFieldAnnot): number {
  return field.page * 1_000_000_000 + Math.round(field.y / 12) * 10_000 + field.x;
}

/** Sort key of the tab order: numbered fields first, then the rest in reading order. */
export function tabOrderKey(field: FormFieldAnnot): number {
  return field.tabOrder ?? readingOrderKey(field) + 1_000_000_000_000;
}

/** Automatic size of typed text: a share of the box's height, at most so many points. */
const AUTO_TEXT_SIZE: Record<string, { share: number; most: number }> = {
  text: { share: 0.62, most: 14 },
  textarea: { share: 0.62, most: 14 },
  number: { share: 0.62, most: 14 },
  phone: { share: 0.62, most: 14 },
  date: { share: 0.55, most: 13 },
};
const AUTO_CHOICE_SIZE = { share: 0.6, most: 13 };

/**
 * The size in points of the text typed into a field of a kind and height:
 * its own size when it has one. The fill layer shows it at this size and the
 * saved field is drawn at it, so every viewer shows what was typed alike.
 */
export function fieldTextSize(kind: string, height: number, ownSize?: number): number {
  if (ownSize) return ownSize;
  const { share, most } = AUTO_TEXT_SIZE[kind] ?? AUTO_CHOICE_SIZE;
  return Math.min(height * share, most);
}

export const showsLabel = (field: FormFieldAnnot) => Boolean(field.showLabel && field.label);

export const isSigningField = (field: FormFieldAnnot) =>
  field.kind === 'signature' || field.kind === 'initials';

function overlapArea(a: Box, b: Box) {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

/** A signature markup on the page covers more than 40 % of the smaller of the box and itself. */
export function boxSignedOver(page: number, box: Box, annots: readonly Annot[]): boolean {
  return annots.some(
    (other) =>
      other.type === 'signature' &&
      other.page === page &&
      overlapArea(box, other) > COVERED_SHARE * Math.min(box.w * box.h, other.w * other.h),
  );
}

export const signedOver = (field: FormFieldAnnot, annots: readonly Annot[]) =>
  boxSignedOver(field.page, field, annots);

function drawLabel(field: FormFieldAnnot, painter: PdfPainter): void {
  const size = field.labelSize ?? DEFAULT_LABEL_SIZE;
  const style = {
    size,
    family: field.labelFont,
    bold: field.labelBold,
    italic: field.labelItalic,
    color: LABEL_GREY,
    opacity: field.opacity,
  };
  const label = field.label!;
  const [x, y] =
    field.kind === 'checkbox'
      ? [field.x + field.w + 5, field.y + field.h / 2 + 0.35 * size]
      : [field.x, field.y - 3];
  painter.text(label, x, y, style);
  if (field.required) {
    const after = x + painter.textWidth(label, style) + 0.25 * size;
    painter.text('*', after, y, { ...style, color: REQUIRED_RED });
  }
}

export const formFieldKind: MarkupKind<FormFieldAnnot> = {
  // Fields line up in rows and columns, so a side resizes on its own too.
  editing: { ...boxEditing(), handles: eightHandles },
  ...boxKind<FormFieldAnnot>(),
  turn: keepUpright,
  drawPdf: (field, painter) => {
    if (showsLabel(field)) drawLabel(field, painter);
    if (!isSigningField(field) || signedOver(field, painter.annots)) return;
    const { x, y, w, h, opacity } = field;
    painter.rect(field, null, { color: PLACEHOLDER_AMBER, width: 1, opacity, dash: [4, 3] });
    const text = field.kind === 'signature' ? 'Sign here' : 'Initials';
    const size = Math.min(11, 0.35 * h);
    painter.text(text, x + w / 2 - 0.26 * size * text.length, y + h / 2 + 0.35 * size, {
      size,
      standard: 'Times-Italic',
      color: PLACEHOLDER_AMBER,
      opacity,
    });
  },
  drawingBounds: (field) => {
    const box = { x: field.x, y: field.y, w: field.w, h: field.h };
    if (!showsLabel(field)) return box;
    const s = field.labelSize ?? DEFAULT_LABEL_SIZE;
    const a = [...field.label!].length * s * 0.75 + s;
    const label =
      field.kind === 'checkbox'
        ? { x: field.x + field.w + 5, y: field.y, w: a, h: field.h }
        : { x: field.x, y: field.y - s - 5, w: a, h: s + 6 };
    return union(box, label);
  },
  // Drawn over the page by the form-fill layer and, in forms mode, the form builder.
  drawSvg: () => el('g', {}),
};
