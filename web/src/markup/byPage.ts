// Markups grouped by the page they lie on, as the writers and the thumbnail column read them.

import type { Annot } from './types';

/** Each page's markups, in their order, as `value` gives them. */
export function byPage<T>(annots: readonly Annot[], value: (annot: Annot) => T): Map<number, T[]> {
  const pages = new Map<number, T[]>();
  for (const annot of annots) {
    const list = pages.get(annot.page);
    if (list) list.push(value(annot));
    else pages.set(annot.page, [value(annot)]);
  }
  return pages;
}
