// Saved markups come back on open: the sidecar's list becomes the tab's
// editable markups, and the native copies drawn from them leave the bytes the
// tab works from, so nothing shows twice.

import { PDFDocument } from '@cantoo/pdf-lib';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { loadPdf, type PDFDocumentProxy } from './pdf';
import { getDocEntry, patchDocEntry, replaceDocPdf, replaceOriginalBytes } from './registry';
import { SAVE_OPTIONS } from './save/saveOptions';
import { parseSidecar, readSidecarContent, stripNativeAnnots } from './save/sidecar';

export const RESTORE_FAILED_TOAST =
  'Couldn’t load this file’s saved markups — avoid saving over it. (Details in the log.)';
export const UNREADABLE_SIDECAR_TOAST =
  'This file’s saved markups can’t be read by this version — saving keeps them as they are; markups added now won’t be editable after saving.';

const stillShowing = (tabId: string, pdf: PDFDocumentProxy) => getDocEntry(tabId)?.pdf === pdf;

export async function restoreSidecarMarkups(tabId: string, pdf: PDFDocumentProxy): Promise<void> {
  try {
    const content = await readSidecarContent(pdf);
    if (!content || !stillShowing(tabId, pdf)) return;
    const annots = parseSidecar(content);
    if (annots === null) {
      // Saving over it with an empty list would lose the markups for good.
      console.error('The annotations sidecar cannot be read; it is kept as it is');
      patchDocEntry(tabId, { sidecarUnreadable: true });
      useAppStore.getState().showToast(UNREADABLE_SIDECAR_TOAST);
      return;
    }
    if (annots.length === 0) return;

    if (getDocEntry(tabId)?.working) {
      // A page edit came first: its bytes keep the native copies until the next save strips them.
      useAnnotStore.getState().setAll(tabId, annots);
      return;
    }
    const lib = await PDFDocument.load(getDocEntry(tabId)!.originalBytes, {
      updateMetadata: false,
    });
    stripNativeAnnots(lib);
    const stripped = await lib.save(SAVE_OPTIONS);
    const reparsed = await loadPdf(stripped.slice());
    if (!stillShowing(tabId, pdf) || getDocEntry(tabId)?.working) {
      reparsed.loadingTask.destroy().catch(() => undefined);
      if (stillShowing(tabId, pdf)) useAnnotStore.getState().setAll(tabId, annots);
      return;
    }
    replaceOriginalBytes(tabId, stripped);
    replaceDocPdf(tabId, reparsed);
    const view = useDocStore.getState().docs[tabId];
    if (view) useDocStore.getState().patchDoc(tabId, { version: view.version + 1 });
    useAnnotStore.getState().setAll(tabId, annots);
  } catch (error) {
    console.error('Could not restore annotations sidecar', error);
    useAppStore.getState().showToast(RESTORE_FAILED_TOAST);
  }
}
