import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, settle } from './fakeIpc';

async function loadWindow() {
  vi.resetModules();
  return import('./window');
}

function hostSends(name: string, payload: unknown): void {
  globalThis.__KORVENAST_BRIDGE__!.event(name, payload);
}

beforeEach(() => {
  globalThis.__KORVENAST_LABEL__ = undefined;
});

describe('close requests', () => {
  it('destroys the window once every handler ran without preventing', async () => {
    const ipc = fakeIpc();
    const { currentWindow } = await loadWindow();
    const order: string[] = [];
    await currentWindow.onCloseRequested(async () => {
      await settle();
      order.push('slow handler done');
    });
    await currentWindow.onCloseRequested(() => {
      order.push('second handler');
    });
    expect(ipc.commands()).toEqual(['plugin:event|listen']);

    hostSends('window:close-requested', {});
    await settle();
    await settle();

    expect(order).toEqual(['slow handler done', 'second handler']);
    expect(ipc.calls.at(-1)).toMatchObject({ command: 'plugin:window|destroy', args: {} });
  });

  it('keeps the window open when a handler prevents the close', async () => {
    const ipc = fakeIpc();
    const { currentWindow } = await loadWindow();
    const later = vi.fn();
    await currentWindow.onCloseRequested(async (event) => {
      await settle();
      event.preventDefault();
    });
    await currentWindow.onCloseRequested(later);

    hostSends('window:close-requested', {});
    await settle();
    await settle();

    expect(later).toHaveBeenCalledWith(expect.objectContaining({ defaultPrevented: true }));
    expect(ipc.commands()).not.toContain('plugin:window|destroy');
  });

  it('unsubscribes when the last close handler is removed', async () => {
    const ipc = fakeIpc();
    const { currentWindow } = await loadWindow();
    const first = await currentWindow.onCloseRequested(() => {});
    const second = await currentWindow.onCloseRequested(() => {});
    first();
    await settle();
    expect(ipc.commands()).toEqual(['plugin:event|listen']);
    second();
    await settle();
    expect(ipc.commands()).toEqual(['plugin:event|listen', 'plugin:event|unlisten']);
  });
});

describe('file drags', () => {
  it('reports enter, leave and drop with their paths and position', async () => {
    fakeIpc();
    const { currentWindow } = await loadWindow();
    const events: unknown[] = [];
    const unlisten = await currentWindow.onDragDrop((event) => events.push(event));

    const over = { paths: ['/a.pdf', '/b.png'], position: { x: 10, y: 20 } };
    hostSends('window:drag-enter', over);
    hostSends('window:drag-leave', {});
    hostSends('window:drop', over);
    unlisten();
    hostSends('window:drop', over);

    expect(events).toEqual([
      { type: 'enter', ...over },
      { type: 'leave' },
      { type: 'drop', ...over },
    ]);
  });
});

describe('window handles', () => {
  it('leaves the label out for this window and sends it for another', async () => {
    const ipc = fakeIpc((command) =>
      command === 'plugin:window|get_all_windows' ? { json: ['main', 'doc-1'] } : undefined,
    );
    const { currentWindow, getAllWindows } = await loadWindow();

    await currentWindow.setTitle('a.pdf');
    const windows = await getAllWindows();
    await windows[1]!.innerPosition();
    await windows[1]!.unminimize();

    expect(windows.map((window) => window.label)).toEqual(['main', 'doc-1']);
    expect(ipc.calls.map((call) => [call.command, call.args])).toEqual([
      ['plugin:window|set_title', { title: 'a.pdf' }],
      ['plugin:window|get_all_windows', {}],
      ['plugin:window|inner_position', { label: 'doc-1' }],
      ['plugin:window|unminimize', { label: 'doc-1' }],
    ]);
  });

  it('takes this window’s label from the host', async () => {
    const { currentWindow } = await loadWindow();
    expect(currentWindow.label).toBe('main');
    globalThis.__KORVENAST_LABEL__ = 'doc-5b1c';
    expect(currentWindow.label).toBe('doc-5b1c');
  });
});
