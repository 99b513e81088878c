// A new document of some pages of saved bytes, in the order listed, with the
// markups of those pages kept editable. Run by the writer worker.

import { PDFDocument } from '@cantoo/pdf-lib';
import type { Annot } from '../../markup';
import { reattachCopiedFields } from '../forms/copiedFields';
import { pruneUnreferenced } from '../save/prune';
import { LOAD_OPTIONS, SAVE_OPTIONS } from '../save/saveOptions';
import { attachSidecar, keepNativeCopies, readLibSidecar } from '../save/sidecar';

export async function extractPages(
  bytes: Uint8Array,
  pages: readonly number[],
  annots: readonly Annot[],
): Promise<Uint8Array> {
  const source = await PDFDocument.load(bytes, LOAD_OPTIONS);
  const count = source.getPageCount();
  const taken = pages.filter((n) => Number.isInteger(n) && n >= 1 && n <= count);
  const out = await PDFDocument.create();
  const copies = await out.copyPages(
    source,
    taken.map((n) => n - 1),
  );
  copies.forEach((page) => out.addPage(page));
  // The records its sidecar keeps unread go no further: their copies stay as plain annotations.
  const keptIds = readLibSidecar(source)?.kept.ids ?? [];
  if (keptIds.length > 0) keepNativeCopies(out, copies, keptIds);
  reattachCopiedFields(out);

  const firstPosition = new Map<number, number>();
  taken.forEach((n, i) => {
    if (!firstPosition.has(n)) firstPosition.set(n, i + 1);
  });
  const markups = annots.flatMap((annot) => {
    const page = firstPosition.get(annot.page);
    return page === undefined ? [] : [{ ...annot, page }];
  });
  if (markups.length > 0) await attachSidecar(out, markups);
  await pruneUnreferenced(out);
  return out.save(SAVE_OPTIONS);
}
