import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openTab, resetStores } from '../testing/openedTab';
import { fakeIpc, type IpcReply } from '../native/fakeIpc';
import { makePdf } from '../testing/pdfFixtures';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { adoptTab, openFromWindowUrl } from './adopt';
import { fromBase64, toBase64 } from '../encoding/base64';
import { decodeHandoff, encodeHandoff, TAB_ADOPTED_EVENT, type TabHandoff } from './handoff';
import { HANDOFF_BYTES_EVENT, HANDOFF_BYTES_REQUEST_EVENT } from './handoffBytes';
import { moveTabToNewWindow, moveTabToWindow, newWindowPosition, windowAtPoint } from './move';

type Receiver = 'adopts' | 'refuses' | 'closes';

interface Host {
  files: Record<string, Uint8Array>;
  windows: string[];
  receiver: Receiver;
  createError: string | null;
  /** What the sending window holds for a hand-off of bytes; null when it never answers. */
  senderBytes: Uint8Array | null;
  ipc: ReturnType<typeof fakeIpc>;
}

// A host with files, job folders under /jobs and a second window whose page answers hand-offs as told.
function fakeHost(files: Record<string, Uint8Array>): Host {
  const host: Host = {
    files,
    windows: ['main', 'doc-b'],
    receiver: 'adopts',
    createError: null,
    senderBytes: null,
    ipc: null!,
  };
  const bridge = () => globalThis.__KORVENAST_BRIDGE__!;
  // A receiver of bytes asks for them first and confirms once they came.
  const answer = (target: string, handoff: TabHandoff) =>
    setTimeout(() => {
      if (host.receiver === 'closes') {
        host.windows = host.windows.filter((w) => w !== target);
        return;
      }
      if (handoff.bytesBySender) {
        bridge().event(HANDOFF_BYTES_REQUEST_EVENT, { handoffId: handoff.handoffId, from: target });
      }
      setTimeout(() => {
        bridge().event(TAB_ADOPTED_EVENT, {
          handoffId: handoff.handoffId,
          adopted: host.receiver === 'adopts',
        });
      }, 5);
    }, 5);
  const serveBytes = (handoffId: string) =>
    setTimeout(() => {
      if (host.senderBytes) {
        bridge().event(HANDOFF_BYTES_EVENT, { handoffId, data: toBase64(host.senderBytes) });
      }
    }, 5);
  host.ipc = fakeIpc((command, args): IpcReply | undefined => {
    const a = args as Record<string, unknown>;
    switch (command) {
      case 'read_file_bytes': {
        const bytes = host.files[a.path as string];
        return bytes ? { bytes } : { error: `No such file ${String(a.path)}` };
      }
      case 'get_file_size':
        return { json: host.files[a.path as string]?.length ?? 0 };
      case 'write_file_bytes': {
        const call = host.ipc.calls.at(-1)!;
        host.files[decodeURIComponent(call.headers.get('x-path')!)] = new Uint8Array(
          args as ArrayBuffer,
        );
        return undefined;
      }
      case 'job_temp_dir':
        return { json: `/jobs/${String(a.jobId)}` };
      case 'job_cleanup':
        for (const path of Object.keys(host.files)) {
          if (path.startsWith(`/jobs/${String(a.jobId)}/`)) delete host.files[path];
        }
        return undefined;
      case 'plugin:window|get_all_windows':
        return { json: host.windows };
      case 'plugin:window|scale_factor':
        return { json: 2 };
      case 'plugin:event|emit_to':
        if (a.event === 'korvenast:adopt-tab') answer(a.target as string, a.payload as TabHandoff);
        if (a.event === HANDOFF_BYTES_REQUEST_EVENT) {
          serveBytes((a.payload as { handoffId: string }).handoffId);
        }
        return undefined;
      case 'plugin:webview|create_webview_window': {
        if (host.createError) return { error: host.createError };
        host.windows.push(a.label as string);
        const url = new URL(a.url as string, 'http://x');
        answer(a.label as string, decodeHandoff(url.searchParams.get('handoff')!)!);
        return undefined;
      }
      default:
        return undefined;
    }
  });
  return host;
}

const PLAN = '/site/Plan.pdf';
const app = () => useAppStore.getState();
const stagedFiles = (host: Host) => Object.keys(host.files).filter((p) => p.startsWith('/jobs/'));
const sent = (host: Host, command: string) =>
  host.ipc.calls.filter((c) => c.command === command).map((c) => c.args as Record<string, unknown>);

describe('sending a tab to another window', () => {
  let host: Host;
  let tabId: string;

  beforeEach(async () => {
    resetStores();
    host = fakeHost({
      [PLAN]: await makePdf({
        pages: [
          [612, 792],
          [612, 792],
          [612, 792],
        ],
      }),
    });
    tabId = await openTab(PLAN);
    useDocStore.getState().patchDoc(tabId, { currentPage: 3 });
  });
  afterEach(() => vi.restoreAllMocks());

  it('sends a clean file as its path and page, and lets the tab go once the target confirms', async () => {
    await moveTabToWindow('doc-b', tabId);
    expect(sent(host, 'plugin:event|emit_to')[0]).toMatchObject({
      target: 'doc-b',
      event: 'korvenast:adopt-tab',
      payload: { name: 'Plan.pdf', path: PLAN, dirty: false, page: 3, from: 'main' },
    });
    expect(sent(host, 'plugin:event|emit_to')[0]!.payload).not.toHaveProperty('jobId');
    expect(stagedFiles(host)).toEqual([]);
    expect(app().tabs).toEqual([]);
    expect(host.ipc.commands()).toContain('plugin:window|set_focus');
    // The main window stays open with its start page.
    expect(host.ipc.commands()).not.toContain('plugin:window|destroy');
  });

  it('stages a dirty tab as it would be saved', async () => {
    app().updateTab(tabId, { dirty: true });
    await moveTabToWindow('doc-b', tabId);
    const payload = sent(host, 'plugin:event|emit_to')[0]!.payload as TabHandoff;
    expect(payload).toMatchObject({ path: PLAN, dirty: true, page: 3 });
    expect(payload.file).toBe(`/jobs/${payload.jobId}/handoff.pdf`);
    expect(app().tabs).toEqual([]);
  });

  it('sends a document opened with its password as bytes in memory, staging nothing', async () => {
    app().updateTab(tabId, { decrypted: true });
    await moveTabToWindow('doc-b', tabId);
    const [adopt, reply] = sent(host, 'plugin:event|emit_to');
    expect(adopt!.payload).toMatchObject({ path: PLAN, dirty: false, bytesBySender: true });
    expect(adopt!.payload).not.toHaveProperty('file');
    expect(host.ipc.commands()).not.toContain('write_file_bytes');
    expect(reply).toMatchObject({ target: 'doc-b', event: HANDOFF_BYTES_EVENT });
    const bytes = fromBase64((reply!.payload as { data: string }).data)!;
    expect(new TextDecoder().decode(bytes.subarray(0, 5))).toBe('%PDF-');
    expect(app().tabs).toEqual([]);
  });

  it.each<Receiver>(['refuses', 'closes'])(
    'keeps the tab with a toast and removes the staged copy when the target %s',
    async (receiver) => {
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      host.receiver = receiver;
      app().updateTab(tabId, { dirty: true });
      await moveTabToWindow('doc-b', tabId);
      expect(app().tabs.map((t) => [t.id, t.dirty])).toEqual([[tabId, true]]);
      expect(app().toast).toBe('Could not move Plan.pdf — it stays in this window.');
      expect(stagedFiles(host)).toEqual([]);
    },
  );

  it('opens a new window near the drop point and lets the tab go once it has adopted', async () => {
    await moveTabToNewWindow(tabId, { x: 200, y: 20 });
    const [created] = sent(host, 'plugin:webview|create_webview_window');
    expect(created).toMatchObject({
      title: 'Plan.pdf',
      width: 1200,
      height: 850,
      minWidth: 900,
      minHeight: 600,
      x: 0,
      y: 0,
    });
    expect(created!.label).toMatch(
      /^doc-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/,
    );
    expect(created!.url).toMatch(/^\/\?handoff=[A-Za-z0-9_-]+$/);
    expect(app().tabs).toEqual([]);
  });

  it('keeps the tab when the new window cannot be made', async () => {
    host.createError = 'no display';
    app().updateTab(tabId, { dirty: true });
    await moveTabToNewWindow(tabId);
    expect(sent(host, 'plugin:webview|create_webview_window')[0]).not.toHaveProperty('x');
    expect(app().tabs).toHaveLength(1);
    expect(app().toast).toBe('Could not open a new window: no display');
    expect(stagedFiles(host)).toEqual([]);
  });

  it('does not move a tab that is still loading', async () => {
    app().updateTab(tabId, { loading: true });
    await moveTabToWindow('doc-b', tabId);
    expect(host.ipc.commands()).not.toContain('plugin:event|emit_to');
    expect(app().tabs).toHaveLength(1);
  });
});

describe('newWindowPosition', () => {
  it.each([
    [{ x: 1000, y: 500 }, 2, { x: 340, y: 234 }],
    [{ x: 100, y: 10 }, 1, { x: 0, y: 0 }],
  ])('places a drop at %o (scale %d) at %o', (drop, scale, position) => {
    expect(newWindowPosition(drop, scale)).toEqual(position);
  });
});

describe('adopting a hand-off', () => {
  const STAGED = '/jobs/job-1/handoff.pdf';
  let host: Host;
  const staged = (patch: Partial<TabHandoff> = {}): TabHandoff => ({
    name: 'Untitled.pdf',
    path: '',
    dirty: true,
    page: 7,
    jobId: 'job-1',
    file: STAGED,
    ...patch,
  });

  beforeEach(async () => {
    resetStores();
    const pages = Array.from({ length: 8 }, (): [number, number] => [612, 792]);
    host = fakeHost({ [STAGED]: await makePdf({ pages }), [PLAN]: await makePdf() });
  });
  afterEach(() => vi.restoreAllMocks());

  it('opens a staged copy with its name, path and unsaved mark, scrolls to its page and then removes the copy', async () => {
    expect(await adoptTab(staged({ path: '/site/Draft.pdf' }))).toBe(true);
    const [tab] = app().tabs;
    expect(tab).toMatchObject({ name: 'Untitled.pdf', path: '/site/Draft.pdf', dirty: true });
    expect(useDocStore.getState().docs[tab!.id]!.scrollRequest?.page).toBe(7);
    expect(stagedFiles(host)).toEqual([]);
  });

  it('keeps the staged copy and answers false when it cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    delete host.files[STAGED];
    host.files['/jobs/job-1/other'] = new Uint8Array([1]);
    expect(await adoptTab(staged())).toBe(false);
    expect(host.ipc.commands()).not.toContain('job_cleanup');
    expect(app().tabs).toEqual([]);
  });

  it('opens bytes its sender holds in memory, without reading the file or asking its password', async () => {
    host.senderBytes = host.files[PLAN]!;
    const handoff = {
      name: 'Plan.pdf',
      path: PLAN,
      dirty: false,
      bytesBySender: true,
      from: 'main',
      handoffId: 'h2',
    };
    expect(await adoptTab(handoff)).toBe(true);
    expect(app().tabs).toEqual([
      expect.objectContaining({ name: 'Plan.pdf', path: PLAN, decrypted: true, dirty: false }),
    ]);
    expect(sent(host, 'read_file_bytes')).toEqual([]);
    expect(sent(host, 'plugin:event|emit_to')[0]).toMatchObject({
      target: 'main',
      event: HANDOFF_BYTES_REQUEST_EVENT,
      payload: { handoffId: 'h2', from: 'main' },
    });
  });

  it('reopens a clean file once, activating a tab that already has it, without scrolling on page 1', async () => {
    const handoff = { name: 'Plan.pdf', path: PLAN, dirty: false, page: 1 };
    await adoptTab(handoff);
    await adoptTab(handoff);
    expect(app().tabs.map((t) => t.path)).toEqual([PLAN]);
    expect(useDocStore.getState().docs[app().tabs[0]!.id]!.scrollRequest).toBeNull();
  });

  it('adopts the hand-off of its page address only once per window', async () => {
    const storage = new Map<string, string>();
    vi.stubGlobal('sessionStorage', {
      getItem: (key: string) => storage.get(key) ?? null,
      setItem: (key: string, value: string) => storage.set(key, value),
    });
    const encoded = encodeHandoff({ ...staged(), from: 'main', handoffId: 'h1' });
    vi.stubGlobal('window', {
      location: { search: `?handoff=${encoded}&openPath=/site/Plan.pdf` },
    });
    await openFromWindowUrl();
    await openFromWindowUrl();
    expect(app().tabs.map((t) => t.name)).toEqual(['Untitled.pdf']);
    expect(storage.get(`handoff-consumed:${encoded.slice(0, 64)}`)).toBe('1');
    expect(sent(host, 'plugin:event|emit_to')).toEqual([
      expect.objectContaining({
        target: 'main',
        event: 'korvenast:tab-adopted',
        payload: { handoffId: 'h1', adopted: true },
      }),
    ]);
  });
});

describe('a document window', () => {
  afterEach(() => vi.restoreAllMocks());

  it('closes itself once its last tab has moved, and stays while it has others', async () => {
    vi.resetModules();
    vi.stubGlobal('__KORVENAST_LABEL__', 'doc-x');
    const host = fakeHost({ [PLAN]: await makePdf(), '/site/Other.pdf': await makePdf() });
    host.windows = ['main', 'doc-x'];
    const [{ openTab }, { moveTabToWindow }, { useAppStore }] = await Promise.all([
      import('../testing/openedTab'),
      import('./move'),
      import('../stores/appStore'),
    ]);
    const first = await openTab(PLAN);
    const second = await openTab('/site/Other.pdf');
    await moveTabToWindow('main', first);
    expect(host.ipc.commands()).not.toContain('plugin:window|destroy');
    await moveTabToWindow('main', second);
    expect(useAppStore.getState().tabs).toEqual([]);
    await vi.waitFor(() => expect(host.ipc.commands()).toContain('plugin:window|destroy'));
  });
});

describe('windowAtPoint', () => {
  // Own window and a minimised one both cover the whole screen; doc-b is 100 × 100 at (500, 300).
  const windows: Record<string, { minimized: boolean; x: number; y: number; size: number }> = {
    main: { minimized: false, x: 0, y: 0, size: 5000 },
    'doc-min': { minimized: true, x: 0, y: 0, size: 5000 },
    'doc-b': { minimized: false, x: 500, y: 300, size: 100 },
    'doc-gone': { minimized: false, x: 0, y: 0, size: 0 },
  };

  beforeEach(() => {
    fakeIpc((command, args): IpcReply | undefined => {
      const w = windows[(args as { label?: string }).label ?? 'main'];
      switch (command) {
        case 'plugin:window|get_all_windows':
          return { json: Object.keys(windows) };
        case 'plugin:window|is_minimized':
          return w!.size === 0 ? { error: 'window not found' } : { json: w!.minimized };
        case 'plugin:window|inner_position':
          return { json: { x: w!.x, y: w!.y } };
        case 'plugin:window|inner_size':
          return { json: { width: w!.size, height: w!.size } };
        default:
          return undefined;
      }
    });
  });

  it.each([
    [{ x: 600, y: 400 }, 'doc-b'],
    [{ x: 500, y: 300 }, 'doc-b'],
    [{ x: 601, y: 400 }, null],
    [{ x: 10, y: 10 }, null],
  ])('finds the window at %o: %s', async (point, label) => {
    expect(await windowAtPoint(point)).toBe(label);
  });
});
