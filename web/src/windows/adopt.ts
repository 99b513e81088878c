// The receiving side of a tab hand-off: a window adopts a tab sent to it, or
// the one its own page address carries, and confirms to the sender.

import { openOrReplacePdfBytes, openPdfPath } from '../document/open';
import { cleanupJob, currentWindow, emitTo, readJobFile } from '../native';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import {
  asHandoff,
  decodeHandoff,
  TAB_ADOPTED_EVENT,
  type AdoptionReply,
  type TabHandoff,
} from './handoff';
import { requestHandoffBytes } from './handoffBytes';

const CONSUMED_PREFIX = 'handoff-consumed:';

async function adoptFile(handoff: TabHandoff): Promise<string | null> {
  await openPdfPath(handoff.path, { autoOcr: false });
  const tab = useAppStore.getState().tabs.find((t) => t.path === handoff.path && !t.loading);
  return tab?.id ?? null;
}

// The staged copy is removed only once its document shows here: until then
// the sender still holds the tab and removes the copy itself.
async function adoptStaged(
  handoff: TabHandoff,
  jobId: string,
  file: string,
): Promise<string | null> {
  let bytes: Uint8Array;
  try {
    bytes = await readJobFile(file);
  } catch (error) {
    console.error('Could not read a handed-off tab', error);
    return null;
  }
  const tabId = await openOrReplacePdfBytes(bytes, handoff.name, undefined, { autoOcr: false });
  if (tabId === null) return null;
  useAppStore.getState().updateTab(tabId, { path: handoff.path });
  useAppStore.getState().markUnsaved(tabId, 'content', handoff.dirty);
  await cleanupJob(jobId);
  return tabId;
}

async function adoptSent(
  handoff: TabHandoff,
  from: string,
  handoffId: string,
): Promise<string | null> {
  const bytes = await requestHandoffBytes(from, handoffId);
  if (!bytes) return null;
  const tabId = await openOrReplacePdfBytes(bytes, handoff.name, undefined, { autoOcr: false });
  if (tabId === null) return null;
  useAppStore.getState().updateTab(tabId, { path: handoff.path, decrypted: true });
  useAppStore.getState().markUnsaved(tabId, 'content', handoff.dirty);
  return tabId;
}

function adoptFrom(handoff: TabHandoff): Promise<string | null> {
  const { jobId, file, from, handoffId } = handoff;
  if (handoff.bytesBySender) {
    return from !== undefined && handoffId !== undefined
      ? adoptSent(handoff, from, handoffId)
      : Promise.resolve(null);
  }
  if (jobId !== undefined && file !== undefined) return adoptStaged(handoff, jobId, file);
  return adoptFile(handoff);
}

/** Opens the handed-off document in this window; true once it shows in a tab. */
export async function adoptTab(handoff: TabHandoff): Promise<boolean> {
  const tabId = await adoptFrom(handoff);
  if (tabId === null) return false;
  if (handoff.page !== undefined && handoff.page > 1) {
    useDocStore.getState().requestScroll(tabId, handoff.page);
  }
  return true;
}

async function confirm(handoff: TabHandoff, adopted: boolean): Promise<void> {
  if (handoff.from === undefined || handoff.handoffId === undefined) return;
  const reply: AdoptionReply = { handoffId: handoff.handoffId, adopted };
  try {
    await emitTo(handoff.from, TAB_ADOPTED_EVENT, reply);
  } catch (error) {
    console.error('Could not confirm a tab hand-off', error);
  }
}

/** Adopts a hand-off and tells its sender whether the document arrived. */
export async function receiveHandoff(handoff: TabHandoff): Promise<void> {
  await confirm(handoff, await adoptTab(handoff));
}

/** The listener of the adopt event: adopts, then brings this window forward. */
export async function onAdoptTabEvent(payload: unknown): Promise<void> {
  const handoff = asHandoff(payload);
  if (!handoff) return;
  await receiveHandoff(handoff);
  await currentWindow.setFocus().catch(() => undefined);
}

/** Opens what this window's address carries: a hand-off (once per window), or a PDF path. */
export async function openFromWindowUrl(): Promise<void> {
  const query = new URLSearchParams(window.location.search);
  const encoded = query.get('handoff');
  if (encoded !== null) {
    const key = CONSUMED_PREFIX + encoded.slice(0, 64);
    if (sessionStorage.getItem(key) !== null) return;
    sessionStorage.setItem(key, '1');
    const handoff = decodeHandoff(encoded);
    if (handoff) await receiveHandoff(handoff);
    return;
  }
  const openPath = query.get('openPath');
  if (openPath?.toLowerCase().endsWith('.pdf')) await openPdfPath(openPath);
}
