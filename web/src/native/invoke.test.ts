import { describe, expect, it, vi } from 'vitest';
import { fakeIpc, type IpcReply } from './fakeIpc';
import { invoke } from './invoke';

describe('invoke: requests', () => {
  it('posts the named arguments as JSON to the command address', async () => {
    const ipc = fakeIpc();
    await invoke('plugin:dialog|open', { multiple: true });
    await invoke('get_cli_open_paths');

    const [url, init] = ipc.fetch.mock.calls[0]!;
    expect(url).toBe('ipc://localhost/plugin%3Adialog%7Copen');
    expect(init.method).toBe('POST');
    expect(init.body).toBe('{"multiple":true}');
    expect(ipc.calls.map((call) => call.headers.get('Content-Type'))).toEqual([
      'application/json',
      'application/json',
    ]);
    expect(ipc.calls[1]!.args).toEqual({});
  });

  it.each([
    ['a Uint8Array', new Uint8Array([37, 80, 68, 70])],
    ['an ArrayBuffer', new Uint8Array([37, 80, 68, 70]).buffer],
  ])('sends %s as the raw body with the caller’s headers', async (_, bytes) => {
    const ipc = fakeIpc();
    await invoke('write_file_bytes', bytes, {
      headers: { 'x-path': encodeURIComponent('/jobs/a+b é.pdf') },
    });

    const call = ipc.calls[0]!;
    expect(call.headers.get('Content-Type')).toBe('application/octet-stream');
    expect(call.headers.get('x-path')).toBe('%2Fjobs%2Fa%2Bb%20%C3%A9.pdf');
    expect(call.args).toBe(bytes);
  });
});

describe('invoke: replies', () => {
  it.each<[string, IpcReply, unknown]>([
    ['a JSON value', { json: { width: 1400, height: 900 } }, { width: 1400, height: 900 }],
    ['JSON null', { json: null }, null],
    ['an empty body', { status: 200, text: '' }, null],
    ['a JSON string', { json: '1.0.6' }, '1.0.6'],
  ])('resolves %s', async (_, reply, expected) => {
    fakeIpc(() => reply);
    await expect(invoke('any')).resolves.toEqual(expected);
  });

  it('resolves raw bytes as an ArrayBuffer', async () => {
    fakeIpc(() => ({ bytes: new Uint8Array([1, 2, 255]) }));
    const reply = await invoke('read_file_bytes', { path: '/a.pdf' });
    expect(reply).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(reply as ArrayBuffer)]).toEqual([1, 2, 255]);
  });

  it.each<[string, IpcReply, string]>([
    ['the error text itself', { error: 'Wrong password' }, 'Wrong password'],
    [
      'the text of a non-JSON error body',
      { status: 404, text: 'no such page', contentType: 'text/plain' },
      'Command read_it failed with status 404: no such page',
    ],
    [
      'a clear text for a non-JSON success body',
      { status: 200, text: '{oops' },
      'Invalid reply to read_it: not JSON',
    ],
  ])('rejects with %s', async (_, reply, expected) => {
    fakeIpc(() => reply);
    const reason: unknown = await invoke('read_it').catch((error: unknown) => error);
    expect(reason).toBe(expected);
  });

  it('rejects with a string when the request cannot be sent', async () => {
    vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Load failed')));
    const reason: unknown = await invoke('ocr_document').catch((error: unknown) => error);
    expect(reason).toBe('Command ocr_document could not be sent: Load failed');
  });
});
