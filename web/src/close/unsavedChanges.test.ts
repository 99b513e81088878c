import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../stores/appStore';
import { fakeDisk, openTab, resetStores, type FakeDisk } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { requestCloseTab } from './requestCloseTab';
import { useCloseStore } from './closeStore';
import {
  askOnCloseRequested,
  closeWithoutSaving,
  dirtyTabsIn,
  saveAllAndClose,
  type CloseScope,
} from './unsavedChanges';

const app = () => useAppStore.getState();
const WINDOW: CloseScope = { kind: 'window' };
let disk: FakeDisk;

async function openDirty(paths: readonly string[]): Promise<string[]> {
  const pdf = await makePdf();
  disk = fakeDisk(Object.fromEntries(paths.map((path) => [path, pdf.slice()])));
  const ids: string[] = [];
  for (const path of paths) {
    const id = await openTab(path);
    app().updateTab(id, { dirty: true });
    ids.push(id);
  }
  return ids;
}

const destroyed = () => disk.ipc.commands().includes('plugin:window|destroy');
const written = () =>
  disk.ipc.calls
    .filter((call) => call.command === 'write_file_bytes')
    .map((call) => decodeURIComponent(call.headers.get('x-path') ?? ''));

beforeEach(() => {
  resetStores();
  useCloseStore.setState({ tabId: null });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('closing the window', () => {
  it('asks only when a tab is dirty', async () => {
    const [a] = await openDirty(['/j/a.pdf']);
    const event = {
      prevented: false,
      preventDefault() {
        this.prevented = true;
      },
    };
    app().updateTab(a!, { dirty: false });
    askOnCloseRequested(event as never);
    expect(event.prevented).toBe(false);
    expect(app().confirmCloseOpen).toBe(false);
    app().updateTab(a!, { dirty: true });
    askOnCloseRequested(event as never);
    expect(event.prevented).toBe(true);
    expect(app().confirmCloseOpen).toBe(true);
  });

  it('saves every dirty tab in strip order and closes once all are saved', async () => {
    const ids = await openDirty(['/j/b.pdf', '/j/a.pdf']);
    await saveAllAndClose(WINDOW, ids);
    expect(written()).toEqual(['/j/b.pdf', '/j/a.pdf']);
    expect(dirtyTabsIn(WINDOW, app().tabs)).toEqual([]);
    expect(destroyed()).toBe(true);
  });

  it('stays open with the tabs that could not be saved, the others saved', async () => {
    const ids = await openDirty(['/j/ok.pdf', '/j/full.pdf']);
    disk.failingWrites.add('/j/full.pdf');
    await saveAllAndClose(WINDOW, ids);
    expect(app().toast).toBe('Save failed: Failed to write /j/full.pdf: disk full');
    expect(dirtyTabsIn(WINDOW, app().tabs).map((tab) => tab.name)).toEqual(['full.pdf']);
    expect(written()).toEqual(['/j/ok.pdf', '/j/full.pdf']);
    expect(destroyed()).toBe(false);
  });

  it('stays open when the save dialog of a document without a file is cancelled', async () => {
    const [id] = await openDirty(['/j/a.pdf']);
    app().updateTab(id!, { path: '' });
    disk.saveChoice = null;
    await saveAllAndClose(WINDOW, [id!]);
    expect(disk.ipc.commands()).toContain('plugin:dialog|save');
    expect(destroyed()).toBe(false);
  });
});

describe('closing one dirty tab', () => {
  it('waits for the answer instead of closing', async () => {
    const [a] = await openDirty(['/j/a.pdf']);
    requestCloseTab(a!);
    expect(useCloseStore.getState().tabId).toBe(a);
    expect(app().tabs).toHaveLength(1);
  });

  it.each([
    ['saving it', (scope: CloseScope, id: string) => saveAllAndClose(scope, [id]), ['/j/a.pdf']],
    ['dropping its changes', (scope: CloseScope) => closeWithoutSaving(scope), []],
  ])('closes only that tab after %s', async (_, act, writes) => {
    const [a, b] = await openDirty(['/j/a.pdf', '/j/b.pdf']);
    requestCloseTab(a!);
    await act({ kind: 'tab', tabId: a! }, a!);
    expect(app().tabs.map((tab) => tab.id)).toEqual([b]);
    expect(app().tabs[0]!.dirty).toBe(true);
    expect(written()).toEqual(writes);
    expect(useCloseStore.getState().tabId).toBeNull();
    expect(destroyed()).toBe(false);
  });
});
