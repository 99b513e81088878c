// A save over the file it builds on keeps the native copies of a page whose
// markups are the ones the file's sidecar records there: drawing a thousand
// copies again is most of a save's time, and an update would carry them all.

import type { PDFDocument } from '@cantoo/pdf-lib';
import { byPage, type Annot } from '../../markup';
import { nativeCopyIds, readLibSidecar } from './sidecar';

/**
 * The pages whose copies the document holds as this save would draw them: each of the page's markups is the record
 * the sidecar has there, in the same order (a markup's drawing reads only its own page's markups), and the page
 * names exactly their copies, in that order, besides those of `keptIds`. A page whose markups need no copy is left
 * out, as there is nothing of it to keep; the sidecar is read only when some page names the copies it would get.
 */
export function pagesDrawnAsSaved(
  doc: PDFDocument,
  annots: readonly Annot[],
  needsCopy: (annot: Annot) => boolean,
  keptIds: readonly string[],
): Set<number> {
  const same = new Set<number>();
  const kept = new Set(keptIds);
  const pages = doc.getPages();
  const named: [number, Annot[]][] = [];
  for (const [page, now] of byPage(annots, (annot) => annot)) {
    const wanted = now.filter(needsCopy).map((annot) => annot.id);
    if (wanted.length === 0 || !pages[page - 1]) continue;
    const copies = nativeCopyIds(pages[page - 1]!).filter((id) => !kept.has(id));
    if (copies.length === wanted.length && copies.every((id, i) => id === wanted[i]))
      named.push([page, now]);
  }
  if (named.length === 0) return same;
  const saved = readLibSidecar(doc);
  if (!saved) return same;
  const savedPages = byPage(saved.annots, (annot) => JSON.stringify(annot));
  for (const [page, now] of named) {
    const before = savedPages.get(page);
    if (
      before?.length === now.length &&
      now.every((annot, i) => JSON.stringify(annot) === before[i])
    )
      same.add(page);
  }
  return same;
}
