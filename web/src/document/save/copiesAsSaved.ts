// A save over the file it builds on keeps the native copies of a page whose
// markups are the ones the file's sidecar records there: drawing a thousand
// copies again is most of a save's time, and an update would carry them all.

import type { PDFDocument } from '@cantoo/pdf-lib';
import { byPage, type Annot } from '../../markup';
import { nativeCopyIds, readLibSidecar } from './sidecar';

/**
 * The pages whose copies the document holds as this save would draw them: each of the page's markups is the record
 * the sidecar has there, in the same order (a markup's drawing reads only its own page's markups), and the page
 * names exactly their copies, in that order, besides those of `keptIds`.
 */
export function pagesDrawnAsSaved(
  doc: PDFDocument,
  annots: readonly Annot[],
  needsCopy: (annot: Annot) => boolean,
  keptIds: readonly string[],
): Set<number> {
  const same = new Set<number>();
  const saved = readLibSidecar(doc);
  if (!saved || saved.annots.length === 0) return same;
  const savedPages = byPage(saved.annots, (annot) => JSON.stringify(annot));
  const kept = new Set(keptIds);
  const pages = doc.getPages();
  for (const [page, now] of byPage(annots, (annot) => annot)) {
    const before = savedPages.get(page);
    if (
      before?.length !== now.length ||
      now.some((annot, i) => JSON.stringify(annot) !== before[i])
    )
      continue;
    const copies = pages[page - 1]
      ? nativeCopyIds(pages[page - 1]!).filter((id) => !kept.has(id))
      : [];
    const wanted = now.filter(needsCopy).map((annot) => annot.id);
    if (copies.length === wanted.length && copies.every((id, i) => id === wanted[i]))
      same.add(page);
  }
  return same;
}
