// A tab opened the way the page opens files, over a fake host with files on
// disk, for the tests of what happens to an opened document.

import { vi } from 'vitest';
import { openPdfPath } from '../document/open';
import { getDocEntry, unregisterDoc } from '../document/registry';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { useHistoryStore } from '../stores/history';

export interface FakeDisk {
  files: Record<string, Uint8Array>;
  /** Paths whose writes fail. */
  failingWrites: Set<string>;
  /** Answer of the save dialog. */
  saveChoice: string | null;
  ipc: ReturnType<typeof fakeIpc>;
}

export function resetStores(): void {
  for (const tab of useAppStore.getState().tabs) unregisterDoc(tab.id);
  useAppStore.setState(useAppStore.getInitialState(), true);
  useDocStore.setState(useDocStore.getInitialState(), true);
  useAnnotStore.setState(useAnnotStore.getInitialState(), true);
  useHistoryStore.setState(useHistoryStore.getInitialState(), true);
}

export function fakeDisk(files: Record<string, Uint8Array> = {}): FakeDisk {
  const disk: FakeDisk = { files, failingWrites: new Set(), saveChoice: null, ipc: null! };
  disk.ipc = fakeIpc((command, args): IpcReply | undefined => {
    const named = args as Record<string, string>;
    switch (command) {
      case 'read_file_bytes': {
        const bytes = disk.files[named.path!];
        return bytes ? { bytes } : { error: `Failed to read ${named.path}` };
      }
      case 'get_file_size':
        return { json: disk.files[named.path!]?.length ?? 0 };
      case 'plugin:dialog|save':
        return { json: disk.saveChoice };
      case 'write_file_bytes': {
        const call = disk.ipc.calls[disk.ipc.calls.length - 1]!;
        const path = decodeURIComponent(call.headers.get('x-path') ?? '');
        if (disk.failingWrites.has(path)) return { error: `Failed to write ${path}: disk full` };
        disk.files[path] = new Uint8Array(args as ArrayBuffer);
        return undefined;
      }
      default:
        return undefined;
    }
  });
  return disk;
}

/** Opens the file and waits until its saved markups, if any, have come back. */
export async function openTab(path: string): Promise<string> {
  await openPdfPath(path);
  const tab = useAppStore.getState().tabs.find((t) => t.path === path);
  if (!tab) throw new Error(`${path} did not open`);
  await vi.waitFor(() => {
    if (!getDocEntry(tab.id)) throw new Error('not registered');
  });
  // The restore runs in the background: it is over once pdf.js has answered.
  await new Promise((resolve) => setTimeout(resolve, 300));
  return tab.id;
}
