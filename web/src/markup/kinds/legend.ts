// Legends: a box listing the labels and colours used on the page.

import type { Annot, LegendAnnot, LegendEntry } from '../types';
import { boxKind, keepUpright, type MarkupKind } from './kind';
import { DARK_TEXT, WHITE } from './painter';
import { el } from './svg';
import { frameOnly } from './editing';

const BORDER = '#111827';

export const legendKind: MarkupKind<LegendAnnot> = {
  editing: frameOnly(),
  ...boxKind<LegendAnnot>(),
  turn: keepUpright,
  drawPdf: (annot, painter) => {
    const { x, y, opacity } = annot;
    painter.rect(
      annot,
      { color: WHITE, opacity: 0.95 * opacity },
      { color: DARK_TEXT, width: 1, opacity },
    );
    const label = { color: DARK_TEXT, opacity: 1, bold: true };
    painter.text('LEGEND:', x + 8, y + 14, { ...label, size: 11 });
    annot.entries.forEach((entry, i) => {
      painter.rect(
        { x: x + 8, y: y + 22 + 16 * i, w: 18, h: 10 },
        { color: entry.color, opacity: 1 },
        null,
      );
      painter.text(entry.label, x + 32, y + 30.5 + 16 * i, { ...label, size: 9.5 });
    });
  },
  // The entries stored in it, as swatches only.
  drawSvg: (annot) => {
    const { x, y, w, h, opacity } = annot;
    return el(
      'g',
      { opacity },
      el('rect', {
        x,
        y,
        width: w,
        height: h,
        fill: '#fff',
        fillOpacity: 0.95,
        stroke: BORDER,
        strokeWidth: 1,
      }),
      ...annot.entries.map((entry, k) =>
        el('rect', { x: x + 8, y: y + 22 + 16 * k, width: 18, height: 10, fill: entry.color }),
      ),
    );
  },
};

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
