// Merging as the writer worker does it: pages of several parsed sources, in
// the order chosen, into one new document whose sidecar carries every
// source's markups, renumbered.

import { PDFDocument, type PDFPage } from '@cantoo/pdf-lib';
import { reattachCopiedFields } from '../forms/copiedFields';
import { LOAD_OPTIONS } from '../save/saveOptions';
import { attachSidecar, keepNativeCopies, readLibSidecar } from '../save/sidecar';
import { wholeFileBytes } from '../save/wholeFile';
import { newAnnotId, type Annot } from '../../markup';
import { phase } from '../phases';
import { copyPages } from './pageCopy';
import { NEW_TREE_KIDS, setPageList } from './pageTree';

export interface ParsedSource {
  doc: PDFDocument;
  /** Its sidecar cannot be read here: its pages keep their native copies as plain annotations. */
  sidecarUnreadable: boolean;
  /** The records of its sidecar this version cannot show: their native copies stay, as plain annotations. */
  keptIds: readonly string[];
}

export interface SourceFacts {
  pageCount: number;
  /** The markups its own sidecar holds; what a file not open in a tab contributes. */
  savedMarkups: Annot[];
  sidecarUnreadable: boolean;
}

export async function parseSource(
  bytes: Uint8Array,
): Promise<{ source: ParsedSource; facts: SourceFacts }> {
  const doc = await PDFDocument.load(bytes, LOAD_OPTIONS);
  const saved = readLibSidecar(doc);
  const sidecarUnreadable = saved === null;
  return {
    source: { doc, sidecarUnreadable, keptIds: saved?.kept.ids ?? [] },
    facts: {
      pageCount: doc.getPageCount(),
      savedMarkups: saved?.annots ?? [],
      sidecarUnreadable,
    },
  };
}

/**
 * Copies of the markups on the taken pages with new ids, each on the first
 * copy of its page, counted from `offset`.
 */
export function carryMarkups(
  markups: readonly Annot[],
  pages: readonly number[],
  offset: number,
): Annot[] {
  const firstIndex = new Map<number, number>();
  pages.forEach((page, i) => {
    if (!firstIndex.has(page)) firstIndex.set(page, i);
  });
  return markups.flatMap((annot) => {
    const index = firstIndex.get(annot.page);
    return index === undefined ? [] : [{ ...annot, id: newAnnotId(), page: offset + index + 1 }];
  });
}

export interface ParsedPart {
  source: ParsedSource;
  /** Page numbers in the order taken; repeats allowed. */
  pages: readonly number[];
  markups: readonly Annot[];
}

export async function mergeSources(
  parts: readonly ParsedPart[],
  onProgress?: (done: number, total: number) => void,
): Promise<Uint8Array> {
  const out = await PDFDocument.create();
  const carried: Annot[] = [];
  const merged: PDFPage[] = [];
  let offset = 0;
  for (const [index, { source, pages, markups }] of parts.entries()) {
    const copies = await phase('merge: copy the pages', () =>
      copyPages(
        out,
        source.doc,
        pages.map((n) => n - 1),
      ),
    );
    merged.push(...copies);
    // Opening the result strips native copies that its sidecar replaces; these have no such record.
    if (source.sidecarUnreadable) keepNativeCopies(out, copies);
    else if (source.keptIds.length > 0) keepNativeCopies(out, copies, source.keptIds);
    carried.push(...carryMarkups(markups, pages, offset));
    offset += pages.length;
    onProgress?.(index + 1, parts.length);
  }
  setPageList(out, merged, NEW_TREE_KIDS);
  reattachCopiedFields(out);
  if (carried.length > 0) await attachSidecar(out, carried);
  return phase('merge: serialise', () => wholeFileBytes(out));
}
