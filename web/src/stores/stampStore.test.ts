import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import { BUILT_IN_SITE_PRESETS, type SavedStamp } from './libraries';

// Fresh stores for each test (and a fresh record of unreadable keys).
async function loadStores() {
  vi.resetModules();
  const [{ useStampStore }, { useAppStore }] = await Promise.all([
    import('./stampStore'),
    import('./appStore'),
  ]);
  return { stamps: useStampStore, app: useAppStore };
}

/** Application data as JSON texts; a key in `broken` fails to load. */
function appDataHost(stored: Record<string, string> = {}, broken = new Set<string>()) {
  const ipc = fakeIpc((command, args): IpcReply | undefined => {
    const { key, json } = args as { key: string; json?: string };
    if (command === 'load_app_data') {
      return broken.has(key) ? { error: 'bad document' } : { json: stored[key] ?? 'null' };
    }
    if (command === 'save_app_data') stored[key] = json!;
    return undefined;
  });
  const saves = () => ipc.calls.filter((call) => call.command === 'save_app_data');
  return { ipc, stored, saves };
}

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const stamp = (id: string): SavedStamp => ({ id, name: id, dataUrl: PNG, width: 40, height: 20 });
const stored = (host: { stored: Record<string, string> }, key: string): unknown =>
  JSON.parse(host.stored[key] ?? 'null');

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

describe('hydrate', () => {
  it('gives empty lists and the built-in presets when nothing is stored, and writes nothing', async () => {
    const host = appDataHost();
    const { stamps } = await loadStores();
    await stamps.getState().hydrate();
    const state = stamps.getState();
    expect([state.stamps, state.signatures, state.recentStamps]).toEqual([[], [], []]);
    expect(state.sitePresets).toEqual(BUILT_IN_SITE_PRESETS);
    expect(host.saves()).toEqual([]);
  });

  it('reads lists of the wrong shape as empty and leaves out broken entries, with a warning', async () => {
    appDataHost({
      stamps: JSON.stringify({ not: 'a list' }),
      signatures: JSON.stringify([{ ...stamp('s1'), isInitials: true }, { id: 's2' }]),
      'stamp-recents': JSON.stringify(['img:s1', 7]),
      'site-presets': JSON.stringify([
        { id: 'crane', label: 'BIG CRANE', color: '#e5484d', kind: 'callout' },
        { id: 'x', label: 'X', color: '#111827', kind: 'polygon' },
      ]),
    });
    const { stamps } = await loadStores();
    await stamps.getState().hydrate();
    const state = stamps.getState();
    expect(state.stamps).toEqual([]);
    expect(state.signatures.map((s) => s.id)).toEqual(['s1']);
    expect(state.recentStamps).toEqual(['img:s1']);
    // A stored crane preset gets its icon back.
    expect(state.sitePresets).toEqual([
      { id: 'crane', label: 'BIG CRANE', color: '#e5484d', kind: 'callout', icon: 'crane' },
    ]);
    expect(console.warn).toHaveBeenCalled();
  });

  it('keeps an empty stored preset list empty', async () => {
    appDataHost({ 'site-presets': '[]' });
    const { stamps } = await loadStores();
    await stamps.getState().hydrate();
    expect(stamps.getState().sitePresets).toEqual([]);
  });

  it('tells once about an unreadable library, never writes over it, and keeps a waiting stamp', async () => {
    const host = appDataHost({}, new Set(['stamps']));
    const { stamps, app } = await loadStores();
    const placing = { kind: 'badge', label: 'PAID', color: '#46a758' } as const;
    stamps.getState().setPlacing(placing);
    await stamps.getState().hydrate();
    expect(app.getState().toast).toContain('Could not read your saved stamps');
    stamps.getState().addStamp(stamp('a'));
    await vi.waitFor(() =>
      expect(host.ipc.commands().filter((c) => c === 'load_app_data')).toHaveLength(5),
    );
    await stamps.getState().hydrate();
    expect(host.saves()).toEqual([]);
    expect(stamps.getState().placing).toEqual(placing);
  });
});

describe('list edits', () => {
  it('keeps one copy of a picked key at the front, and six keys at most', async () => {
    const host = appDataHost();
    const { stamps } = await loadStores();
    const { touchRecent } = stamps.getState();
    for (const key of ['a', 'b', 'c', 'd', 'e', 'f', 'b', 'g']) touchRecent(key);
    expect(stamps.getState().recentStamps).toEqual(['g', 'b', 'f', 'e', 'd', 'c']);
    await vi.waitFor(() =>
      expect(stored(host, 'stamp-recents')).toEqual(['g', 'b', 'f', 'e', 'd', 'c']),
    );
  });

  it('deletes an image stamp with its recent key, writing both lists', async () => {
    const host = appDataHost();
    const { stamps } = await loadStores();
    const store = stamps.getState();
    store.addStamp(stamp('a'));
    store.addStamp(stamp('b'));
    store.touchRecent('img:a');
    store.touchRecent('badge:PAID:#46a758:0');
    store.deleteStamp('a');
    await vi.waitFor(() => {
      expect(stored(host, 'stamps')).toEqual([stamp('b')]);
      expect(stored(host, 'stamp-recents')).toEqual(['badge:PAID:#46a758:0']);
    });
  });

  it('stores every preset, built-in rows included, from the first edit on', async () => {
    const host = appDataHost();
    const { stamps } = await loadStores();
    await stamps.getState().hydrate();
    stamps.getState().updateSitePreset('crane', { kind: 'arrow' });
    await vi.waitFor(() => expect(stored(host, 'site-presets')).toHaveLength(8));
    const list = stored(host, 'site-presets') as { id: string; kind: string }[];
    expect(list[0]).toMatchObject({ id: 'crane', kind: 'arrow', icon: 'crane' });
  });

  it('takes in what another window stored before writing its own change', async () => {
    const host = appDataHost();
    const { stamps } = await loadStores();
    await stamps.getState().hydrate();
    stamps.getState().addStamp(stamp('mine-1'));
    await vi.waitFor(() => expect(stored(host, 'stamps')).toEqual([stamp('mine-1')]));
    // The other window's page adds its stamp to the stored list.
    host.stored.stamps = JSON.stringify([stamp('mine-1'), stamp('theirs')]);
    stamps.getState().addStamp(stamp('mine-2'));
    await vi.waitFor(() =>
      expect(stored(host, 'stamps')).toEqual([stamp('mine-1'), stamp('theirs'), stamp('mine-2')]),
    );
    await vi.waitFor(() =>
      expect(stamps.getState().stamps.map((s) => s.id)).toEqual(['mine-1', 'theirs', 'mine-2']),
    );
  });
});
