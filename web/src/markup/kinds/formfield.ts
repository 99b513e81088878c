// Form fields placed on the page: naming and tab order.

import type { FormFieldAnnot } from '../types';
import { boxKind } from './kind';

export const formFieldKind = boxKind<FormFieldAnnot>();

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
