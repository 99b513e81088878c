// A page's legend lists the labels and colours of its labelled markups; it
// follows them wherever the list changes.

import { labelOf } from './kinds/registry';
import type { Annot, LegendEntry } from './types';

/** The page's labelled markups of the kinds a legend lists, one entry per label and colour. */
export function legendEntries(annots: readonly Annot[], page: number): LegendEntry[] {
  const entries: LegendEntry[] = [];
  const seen = new Set<string>();
  for (const annot of annots) {
    if (annot.page !== page) continue;
    if (!labelOf(annot)?.inLegend || !('label' in annot)) continue;
    const label = annot.label;
    if (!label) continue;
    const key = JSON.stringify([label, annot.color]);
    if (seen.has(key)) continue;
    seen.add(key);
    entries.push({ label, color: annot.color });
  }
  return entries;
}

export function legendSize(entries: readonly LegendEntry[]): { w: number; h: number } {
  const longest = Math.max(7, ...entries.map((entry) => [...entry.label].length));
  return { w: Math.max(120, 44 + 6.4 * longest), h: 28 + 16 * entries.length };
}

const sameEntries = (a: readonly LegendEntry[], b: readonly LegendEntry[]) =>
  a.length === b.length &&
  a.every((entry, i) => entry.label === b[i]!.label && entry.color === b[i]!.color);

/**
 * The list with each legend's entries and size following the labelled
 * markups of its page; the very same list when no legend changed.
 */
export function followLegends(annots: Annot[]): Annot[] {
  if (!annots.some((annot) => annot.type === 'legend')) return annots;
  let changed = false;
  const next = annots.map((annot) => {
    if (annot.type !== 'legend') return annot;
    const entries = legendEntries(annots, annot.page);
    if (sameEntries(entries, annot.entries)) return annot;
    changed = true;
    return { ...annot, entries, ...legendSize(entries) };
  });
  return changed ? next : annots;
}
