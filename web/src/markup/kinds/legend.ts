// Legends: a box listing the labels and colours used on the page.

import type { Annot, LegendAnnot, LegendEntry } from '../types';
import { boxKind } from './kind';

export const legendKind = boxKind<LegendAnnot>();

/** The labelled callouts, arrows and cranes of the page, one entry per label and colour. */
export function legendEntries(annots: readonly Annot[], page: number): LegendEntry[] {
  const entries: LegendEntry[] = [];
  const seen = new Set<string>();
  for (const annot of annots) {
    if (annot.page !== page) continue;
    if (annot.type !== 'callout' && annot.type !== 'larrow' && annot.type !== 'crane') continue;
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
