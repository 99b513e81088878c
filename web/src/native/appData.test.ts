import { beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { fakeIpc, type IpcReply } from './fakeIpc';

// Which keys were found unreadable is page state: each test gets a fresh page.
async function loadAppDataModule() {
  vi.resetModules();
  return import('./appData');
}

let consoleError: MockInstance<typeof console.error>;

beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

/** A host whose application data lives in a map; keys in `failing` fail to load. */
function fakeAppDataHost(stored: Record<string, string>, failing: string[] = []) {
  return fakeIpc((command, args): IpcReply | undefined => {
    const { key, json } = args as { key: string; json?: string };
    if (command === 'load_app_data') {
      if (failing.includes(key))
        return { error: `Failed to read /data/${key}.json: Is a directory (os error 21)` };
      return { json: stored[key] ?? 'null' };
    }
    if (command === 'save_app_data') stored[key] = json!;
    return undefined;
  });
}

describe('loadAppData', () => {
  it.each<[string, string, unknown, string]>([
    ['a stored object', '{"theme":"light","zoom":1.5}', { theme: 'light', zoom: 1.5 }, 'ok'],
    ['a stored list', '[{"path":"/a.pdf"}]', [{ path: '/a.pdf' }], 'ok'],
    ['a stored false', 'false', false, 'ok'],
    ['a key never saved', 'null', null, 'missing'],
  ])('reads %s', async (_, text, value, status) => {
    fakeIpc(() => ({ json: text }));
    const { loadAppData, loadAppDataRecord } = await loadAppDataModule();
    await expect(loadAppData('settings')).resolves.toEqual(value);
    await expect(loadAppDataRecord('settings')).resolves.toEqual({ status, value });
    expect(consoleError).not.toHaveBeenCalled();
  });

  it.each<[string, IpcReply]>([
    ['text that is not JSON', { json: '{"theme": "li' }],
    [
      'a failed read',
      { error: 'Failed to read /data/settings.json: Is a directory (os error 21)' },
    ],
  ])('gives null and one console line for %s', async (_, reply) => {
    fakeIpc(() => reply);
    const { loadAppData } = await loadAppDataModule();
    await expect(loadAppData('settings')).resolves.toBeNull();
    expect(consoleError).toHaveBeenCalledOnce();
    expect(consoleError.mock.calls[0]![0]).toBe('loadAppData(settings) failed');
  });

  it('reads a saved null back as null, like a missing document', async () => {
    const stored = {};
    fakeAppDataHost(stored);
    const { loadAppData, saveAppData } = await loadAppDataModule();
    await saveAppData('tour', null);
    expect(stored).toEqual({ tour: 'null' });
    await expect(loadAppData('tour')).resolves.toBeNull();
  });
});

describe('saveAppData', () => {
  it('writes the whole value as compact JSON', async () => {
    const ipc = fakeIpc();
    const { saveAppData } = await loadAppDataModule();
    await saveAppData('recents', [{ path: '/jobs/a b.pdf', name: 'a b.pdf' }]);
    expect(ipc.calls.map((call) => [call.command, call.args])).toEqual([
      ['save_app_data', { key: 'recents', json: '[{"path":"/jobs/a b.pdf","name":"a b.pdf"}]' }],
    ]);
  });

  it('resolves and writes one console line when the write fails', async () => {
    fakeIpc(() => ({
      error: 'Failed to write /data/tour.json: No space left on device (os error 28)',
    }));
    const { saveAppData } = await loadAppDataModule();
    await expect(saveAppData('tour', { done: true })).resolves.toBeUndefined();
    expect(consoleError).toHaveBeenCalledOnce();
    expect(consoleError.mock.calls[0]![0]).toBe('saveAppData(tour) failed');
  });

  it('resolves with a console line for a value that has no JSON form', async () => {
    const ipc = fakeIpc();
    const { saveAppData } = await loadAppDataModule();
    await saveAppData('settings', { size: 10n });
    expect(ipc.calls).toEqual([]);
    expect(consoleError.mock.calls[0]![0]).toBe('saveAppData(settings) failed');
  });
});

describe('unreadable documents', () => {
  it('keeps a document that could not be parsed from being replaced by defaults', async () => {
    const stored: Record<string, string> = { settings: '{"theme": "li', tour: 'null' };
    fakeAppDataHost(stored);
    const { loadAppDataRecord, saveAppData } = await loadAppDataModule();

    await expect(loadAppDataRecord('settings')).resolves.toEqual({
      status: 'unreadable',
      value: null,
    });
    await saveAppData('settings', { theme: 'dark' });
    await saveAppData('tour', { done: true });

    expect(stored).toEqual({ settings: '{"theme": "li', tour: '{"done":true}' });
    expect(consoleError.mock.calls.map((call): unknown => call[0])).toEqual([
      'loadAppData(settings) failed',
      'saveAppData(settings) failed',
    ]);
  });

  it('keeps a document whose read failed', async () => {
    const stored: Record<string, string> = {};
    fakeAppDataHost(stored, ['stamps']);
    const { loadAppData, saveAppData } = await loadAppDataModule();
    await loadAppData('stamps');
    await saveAppData('stamps', []);
    expect(stored).toEqual({});
  });

  it('replaces it when the caller means to, and saves freely after that', async () => {
    const stored: Record<string, string> = { settings: '{oops' };
    fakeAppDataHost(stored);
    const { loadAppData, saveAppData } = await loadAppDataModule();
    await loadAppData('settings');

    await saveAppData('settings', { theme: 'dark' }, { replaceUnreadable: true });
    expect(stored.settings).toBe('{"theme":"dark"}');
    await saveAppData('settings', { theme: 'light' });
    expect(stored.settings).toBe('{"theme":"light"}');
  });

  it('saves freely once a later read of the key succeeds', async () => {
    const stored: Record<string, string> = { settings: '{oops' };
    fakeAppDataHost(stored);
    const { loadAppData, saveAppData } = await loadAppDataModule();
    await loadAppData('settings');
    stored.settings = '{"theme":"light"}';
    await loadAppData('settings');

    await saveAppData('settings', { theme: 'dark' });
    expect(stored.settings).toBe('{"theme":"dark"}');
  });
});
