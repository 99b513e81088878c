// Printing a tab as the user sees it. The web view's own printing puts every
// sheet in one orientation, so the host prints the drawn PDF instead, each
// sheet turned to its page.

import { create } from 'zustand';
import { errorText } from '../document/names';
import { currentBytes } from '../document/registry';
import { drawnBytes } from '../document/save/saving';
import { cleanupJob, jobPath, newJobId, printPdfFile, writeBytes } from '../native';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';

export const PREPARING_PRINT_TOAST = 'Preparing print…';

/** The print job's title: the tab's name less a final ".pdf". */
export function printTitle(name: string): string {
  return name.replace(/\.pdf$/i, '') || 'document';
}

function hasDrawnChanges(tabId: string): boolean {
  const annots = useAnnotStore.getState().annots[tabId] ?? [];
  const values = useDocStore.getState().docs[tabId]?.formValues ?? {};
  return annots.length > 0 || Object.keys(values).length > 0;
}

// The tabs whose print runs from the click until the print dialog has closed:
// drawing the pages and opening the dialog take seconds on large sets.
const usePrinting = create<{ tabs: readonly string[] }>(() => ({ tabs: [] }));

export function useIsPrinting(tabId: string): boolean {
  return usePrinting((state) => state.tabs.includes(tabId));
}

/** Prints the tab's current pages with its markups and typed form values; the tab itself is not changed. */
export async function printDoc(tabId: string): Promise<void> {
  if (usePrinting.getState().tabs.includes(tabId)) return;
  usePrinting.setState((state) => ({ tabs: [...state.tabs, tabId] }));
  try {
    await printTab(tabId);
  } finally {
    usePrinting.setState((state) => ({ tabs: state.tabs.filter((id) => id !== tabId) }));
  }
}

async function printTab(tabId: string): Promise<void> {
  const bytes = currentBytes(tabId);
  if (!bytes) return;
  const app = useAppStore.getState();
  const name = app.tabs.find((tab) => tab.id === tabId)?.name ?? '';
  app.showToast(PREPARING_PRINT_TOAST);
  const jobId = newJobId();
  try {
    const printable = hasDrawnChanges(tabId) ? await drawnBytes(tabId, bytes) : bytes;
    const path = await jobPath(jobId, 'print.pdf');
    await writeBytes(path, printable);
    await printPdfFile(path, printTitle(name));
  } catch (error) {
    console.error('print failed', error);
    useAppStore.getState().showToast(`Could not print: ${errorText(error)}`);
  } finally {
    await cleanupJob(jobId);
  }
}
