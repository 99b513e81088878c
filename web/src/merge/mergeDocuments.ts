// Merging: pages of several loaded sources, in the order chosen, into one new
// document whose sidecar carries every source's markups, renumbered.

import { PDFDocument } from '@cantoo/pdf-lib';
import { reattachCopiedFields } from '../document/forms/copiedFields';
import { SAVE_OPTIONS } from '../document/save/saveOptions';
import { buildSaveBytes } from '../document/save/saving';
import { attachSidecar, keepNativeCopies, readLibSidecar } from '../document/save/sidecar';
import { newAnnotId, type Annot } from '../markup';
import { useAppStore } from '../stores/appStore';
import type { Tab } from '../stores/types';
import { readFileBytes } from '../native';

export interface MergeSource {
  doc: PDFDocument;
  pageCount: number;
  /** The markups its own sidecar holds; what a file not open in a tab contributes. */
  savedMarkups: readonly Annot[];
  /** Its sidecar cannot be read here: its pages keep their native copies as plain annotations. */
  sidecarUnreadable?: boolean;
}

export interface MergePart {
  source: MergeSource;
  /** Page numbers in the order taken; repeats allowed. */
  pages: readonly number[];
  markups: readonly Annot[];
}

/** The tab of this window that shows the file (paths compared exactly, as everywhere here). */
export function tabOfPath(path: string): Tab | undefined {
  return useAppStore.getState().tabs.find((tab) => tab.path !== '' && tab.path === path);
}

/** An open tab gives its state as Save would write it now; any other file is read from disk. */
export async function loadMergeSource(path: string): Promise<MergeSource> {
  const tab = tabOfPath(path);
  const fromTab = tab ? await buildSaveBytes(tab.id) : null;
  const bytes = fromTab ?? (await readFileBytes(path));
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  const savedMarkups = readLibSidecar(doc);
  return {
    doc,
    pageCount: doc.getPageCount(),
    savedMarkups: savedMarkups ?? [],
    sidecarUnreadable: savedMarkups === null,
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

export async function mergeParts(parts: readonly MergePart[]): Promise<Uint8Array> {
  const out = await PDFDocument.create();
  const carried: Annot[] = [];
  let offset = 0;
  for (const { source, pages, markups } of parts) {
    const copies = await out.copyPages(
      source.doc,
      pages.map((n) => n - 1),
    );
    for (const page of copies) out.addPage(page);
    // Opening the result strips native copies that its sidecar replaces; these have no such record.
    if (source.sidecarUnreadable) keepNativeCopies(out, copies);
    carried.push(...carryMarkups(markups, pages, offset));
    offset += pages.length;
  }
  reattachCopiedFields(out);
  if (carried.length > 0) await attachSidecar(out, carried);
  return out.save(SAVE_OPTIONS);
}
