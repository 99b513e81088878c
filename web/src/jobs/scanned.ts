// The check that runs once a document is on screen: a scan without markups or
// form fields is marked scanned and, when short enough, made searchable at once.

import { hasFormFields } from '../document/forms/formWidgets';
import { getDocEntry } from '../document/registry';
import { useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';
import { AUTO_OCR_MAX_PAGES, looksScanned, runOcr } from './ocr';

export async function checkScanned(tabId: string): Promise<void> {
  if (!getDocEntry(tabId)) return;
  if ((useAnnotStore.getState().annots[tabId]?.length ?? 0) > 0) return;
  if (await hasFormFields(tabId).catch(() => false)) return;
  const pageCount = useDocStore.getState().docs[tabId]?.pageCount ?? 0;
  if (!(await looksScanned(tabId, pageCount))) return;
  useDocStore.getState().patchDoc(tabId, { scanned: true });
  if (pageCount <= AUTO_OCR_MAX_PAGES) await runOcr(tabId, true);
}
