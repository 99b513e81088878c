// Saved markups come back on open: the sidecar's list becomes the tab's
// editable markups, and the native copies drawn from them leave the bytes the
// tab works from, so nothing shows twice.

import type { Annot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { copyBytes } from './copyBytes';
import { destroyPdf, loadPdf, type PDFDocumentProxy } from './pdf';
import {
  fileBytesOf,
  getDocEntry,
  patchDocEntry,
  recordFileBytes,
  replaceDocPdf,
  replaceOriginalBytes,
} from './registry';
import { readSidecarContent } from './save/sidecarReading';
import { runWriter } from './writer/client';

export const RESTORE_FAILED_TOAST =
  'Couldn’t load this file’s saved markups — avoid saving over it. (Details in the log.)';
export const UNREADABLE_SIDECAR_TOAST =
  'This file’s saved markups can’t be read by this version — saving keeps them as they are; markups added now won’t be editable after saving.';

/** Told once on open: the records are kept as they are, and their native copies still show them. */
export function keptMarkupsToast(count: number): string {
  const markups = count === 1 ? '1 saved markup' : `${count.toLocaleString('en-US')} saved markups`;
  return `${markups} in this file can’t be shown by this version — saving keeps ${count === 1 ? 'it' : 'them'} as ${count === 1 ? 'it is' : 'they are'}.`;
}

const stillShowing = (tabId: string, pdf: PDFDocumentProxy) => getDocEntry(tabId)?.pdf === pdf;

// The restore of each tab that is still under way: saves and page edits wait
// for it, so they never work from the bytes or the markup list it replaces.
const restoring = new Map<string, Promise<void>>();

/** The tab's restore while it runs, else undefined (so a caller with nothing to wait for reads at once). */
export function restoreUnderWay(tabId: string): Promise<void> | undefined {
  return restoring.get(tabId);
}

export function restoreSidecarMarkups(tabId: string, pdf: PDFDocumentProxy): Promise<void> {
  const restore = readBack(tabId, pdf).finally(() => {
    if (restoring.get(tabId) === restore) restoring.delete(tabId);
  });
  restoring.set(tabId, restore);
  return restore;
}

/** Markups drawn while the restore ran stay, after the restored ones, as an edit to save. */
function showRestored(tabId: string, annots: readonly Annot[]): void {
  const store = useAnnotStore.getState();
  const drawnMeanwhile = store.annots[tabId] ?? [];
  store.setAll(tabId, annots);
  if (drawnMeanwhile.length > 0) store.bulkReplace(tabId, [...annots, ...drawnMeanwhile]);
}

async function readBack(tabId: string, pdf: PDFDocumentProxy): Promise<void> {
  try {
    const content = await readSidecarContent(pdf);
    if (!content || !stillShowing(tabId, pdf)) return;
    // Off the page's thread: a received sidecar may be large.
    const saved = await runWriter('readSavedMarkups', { content });
    if (!stillShowing(tabId, pdf)) return;
    if (saved === null) {
      // Saving over it with an empty list would lose the markups for good.
      console.error('The annotations sidecar cannot be read; it is kept as it is');
      patchDocEntry(tabId, { sidecarUnreadable: true });
      useAppStore.getState().showToast(UNREADABLE_SIDECAR_TOAST);
      return;
    }
    const { annots, kept } = saved;
    if (kept.texts.length > 0) {
      patchDocEntry(tabId, { keptMarkups: kept });
      useAppStore.getState().showToast(keptMarkupsToast(kept.texts.length));
    }
    if (annots.length === 0) return;

    const copy = await copyBytes(getDocEntry(tabId)!.originalBytes);
    const stripped = await runWriter('stripNativeCopies', { bytes: copy, keptIds: kept.ids }, [
      copy.buffer,
    ]);
    const reparsed = await loadPdf(await copyBytes(stripped));
    if (!stillShowing(tabId, pdf)) {
      destroyPdf(reparsed);
      return;
    }
    const file = fileBytesOf(tabId);
    replaceOriginalBytes(tabId, stripped);
    // Only the native copies went: the file still holds the document the tab now works from.
    if (file) recordFileBytes(tabId, file, stripped);
    // Only the native copies left the pages: what was read of them holds.
    replaceDocPdf(tabId, reparsed, { samePages: true });
    const view = useDocStore.getState().docs[tabId];
    if (view) useDocStore.getState().patchDoc(tabId, { version: view.version + 1 });
    showRestored(tabId, annots);
  } catch (error) {
    console.error('Could not restore annotations sidecar', error);
    useAppStore.getState().showToast(RESTORE_FAILED_TOAST);
  }
}
