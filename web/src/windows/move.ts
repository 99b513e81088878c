// The sending side of a tab hand-off: a torn-off tab goes to another open
// window or to a new one. The tab leaves this window only once the receiver
// confirms that its document shows there.

import { buildSaveBytes } from '../document/save/saving';
import { errorText } from '../document/names';
import {
  cleanupJob,
  createWebviewWindow,
  currentWindow,
  emitTo,
  getAllWindows,
  listen,
  NativeWindow,
  newJobId,
  type PhysicalPosition,
  stageBytes,
} from '../native';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { releaseTab } from '../close/requestCloseTab';
import {
  ADOPT_TAB_EVENT,
  encodeHandoff,
  TAB_ADOPTED_EVENT,
  type AdoptionReply,
  type TabHandoff,
} from './handoff';
import { serveHandoffBytes } from './handoffBytes';
import { isMainWindow } from './windowRole';

export const STAGED_FILE_NAME = 'handoff.pdf';
/** How long a sender waits for the receiver to show the document. */
export const ADOPTION_TIMEOUT_MS = 60_000;
const TARGET_POLL_MS = 500;

export const DOC_WINDOW_SIZE = { width: 1200, height: 850, minWidth: 900, minHeight: 600 };

/** A hand-off with the bytes its sender serves, for a document that is not staged. */
interface PreparedHandoff {
  handoff: TabHandoff;
  bytes?: Uint8Array;
}

/**
 * The record for the tab: a clean file goes by its path, a document opened
 * with its password by bytes kept in memory, any other with its save bytes
 * staged in a job folder. Null when it cannot move.
 */
export async function makeHandoff(tabId: string): Promise<PreparedHandoff | null> {
  const tab = useAppStore.getState().tabs.find((t) => t.id === tabId);
  if (!tab || tab.loading) return null;
  const view = useDocStore.getState().docs[tabId];
  const base: TabHandoff = { name: tab.name, path: tab.path, dirty: tab.dirty ?? false };
  if (view) base.page = view.currentPage;
  if (tab.path !== '' && !tab.dirty && !tab.decrypted) return { handoff: base };
  const bytes = await buildSaveBytes(tabId);
  if (!bytes) return null;
  if (tab.decrypted) return { handoff: { ...base, bytesBySender: true }, bytes };
  const jobId = newJobId();
  const file = await stageBytes(jobId, STAGED_FILE_NAME, bytes);
  return { handoff: { ...base, jobId, file } };
}

/** Removes the tab from this window; a document window closes with its last tab. */
export function detachTab(tabId: string): void {
  releaseTab(tabId);
  if (!isMainWindow && useAppStore.getState().tabs.length === 0) {
    void currentWindow.destroy().catch((error: unknown) => {
      console.error('Could not close the emptied window', error);
    });
  }
}

/** The label of another, not minimised window whose inner area holds the point (physical pixels). */
export async function windowAtPoint(point: PhysicalPosition): Promise<string | null> {
  const own = currentWindow.label;
  for (const window of await getAllWindows()) {
    if (window.label === own) continue;
    try {
      if (await window.isMinimized()) continue;
      const [{ x, y }, { width, height }] = await Promise.all([
        window.innerPosition(),
        window.innerSize(),
      ]);
      if (point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height) {
        return window.label;
      }
    } catch {
      // A window that cannot be read is no target.
    }
  }
  return null;
}

type Outcome = 'adopted' | 'refused' | 'closed' | 'timeout';

/**
 * Sends the hand-off with `send` and waits for the target's confirmation, its
 * refusal, the target window's end or the timeout. A failing `send` rejects.
 */
async function handOver(
  { handoff, bytes }: PreparedHandoff,
  target: string,
  send: (handoff: TabHandoff) => Promise<void>,
): Promise<Outcome> {
  const handoffId = crypto.randomUUID();
  let settle: (outcome: Outcome) => void = () => undefined;
  const outcome = new Promise<Outcome>((resolve) => (settle = resolve));
  const unlistenReply = await listen<AdoptionReply>(TAB_ADOPTED_EVENT, (reply) => {
    if (reply?.handoffId === handoffId) settle(reply.adopted ? 'adopted' : 'refused');
  });
  const unserve = bytes ? await serveHandoffBytes(handoffId, bytes) : () => undefined;
  const unlisten = () => {
    unlistenReply();
    unserve();
  };
  let poll: ReturnType<typeof setInterval> | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    await send({ ...handoff, from: currentWindow.label, handoffId });
    poll = setInterval(() => {
      getAllWindows().then(
        (windows) => {
          if (!windows.some((w) => w.label === target)) settle('closed');
        },
        () => undefined,
      );
    }, TARGET_POLL_MS);
    timer = setTimeout(() => settle('timeout'), ADOPTION_TIMEOUT_MS);
    return await outcome;
  } finally {
    unlisten();
    clearInterval(poll);
    clearTimeout(timer);
  }
}

async function keepTab(handoff: TabHandoff, reason: string): Promise<void> {
  console.error(`Tab hand-off of ${handoff.name} failed: ${reason}`);
  if (handoff.jobId !== undefined) await cleanupJob(handoff.jobId);
  useAppStore.getState().showToast(`Could not move ${handoff.name} — it stays in this window.`);
}

/** Moves the tab to the open window `label`. */
export async function moveTabToWindow(label: string, tabId: string): Promise<void> {
  const prepared = await makeHandoff(tabId);
  if (!prepared) return;
  const { handoff } = prepared;
  let outcome: Outcome;
  try {
    outcome = await handOver(prepared, label, (sent) => emitTo(label, ADOPT_TAB_EVENT, sent));
  } catch (error) {
    await keepTab(handoff, errorText(error));
    return;
  }
  if (outcome !== 'adopted') {
    await keepTab(handoff, outcome);
    return;
  }
  const target = new NativeWindow(label);
  await target.unminimize().catch(() => undefined);
  await target.setFocus().catch(() => undefined);
  detachTab(tabId);
}

/** Where a new window goes for a drop at `drop` (physical pixels): its top-left corner in logical pixels. */
export function newWindowPosition(drop: PhysicalPosition, scale: number): { x: number; y: number } {
  return {
    x: Math.max(0, Math.round(drop.x / scale - 160)),
    y: Math.max(0, Math.round(drop.y / scale - 16)),
  };
}

/** Moves the tab to a new document window, placed at the drop point when one is given. */
export async function moveTabToNewWindow(tabId: string, drop?: PhysicalPosition): Promise<void> {
  const prepared = await makeHandoff(tabId);
  if (!prepared) return;
  const { handoff } = prepared;
  const scale = await currentWindow.scaleFactor().catch(() => 1);
  const label = `doc-${crypto.randomUUID()}`;
  let outcome: Outcome;
  try {
    outcome = await handOver(prepared, label, async (sent) => {
      await createWebviewWindow({
        label,
        url: `/?handoff=${encodeHandoff(sent)}`,
        title: handoff.name,
        ...DOC_WINDOW_SIZE,
        ...(drop ? newWindowPosition(drop, scale) : {}),
      });
    });
  } catch (error) {
    if (handoff.jobId !== undefined) await cleanupJob(handoff.jobId);
    useAppStore.getState().showToast(`Could not open a new window: ${errorText(error)}`);
    return;
  }
  if (outcome !== 'adopted') {
    await keepTab(handoff, outcome);
    return;
  }
  detachTab(tabId);
}

/** Where a torn-off tab goes when released at `point` (physical pixels): the window there, else a new one. */
export async function dropTornOffTab(tabId: string, point: PhysicalPosition): Promise<void> {
  const target = await windowAtPoint(point).catch((error: unknown) => {
    console.error('Could not list the windows', error);
    return null;
  });
  if (target !== null) await moveTabToWindow(target, tabId);
  else await moveTabToNewWindow(tabId, point);
}
