import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, settle } from './fakeIpc';

// The listener registry lives in the module: each test gets a fresh copy.
async function loadEvents() {
  vi.resetModules();
  return import('./events');
}

function hostSends(name: string, payload: unknown): void {
  globalThis.__KORVENAST_BRIDGE__!.event(name, payload);
}

beforeEach(() => {
  globalThis.__KORVENAST_BRIDGE__ = undefined;
});

describe('event dispatch', () => {
  it('installs the dispatcher and hands each payload to the listeners of its name', async () => {
    fakeIpc();
    const { listen } = await loadEvents();
    const progress: unknown[] = [];
    const other = vi.fn();
    await listen('job-progress:7', (payload) => progress.push(payload));
    await listen('job-progress:7', (payload) => progress.push(['second', payload]));
    await listen('ai-data:1', other);

    hostSends('job-progress:7', { page: 1, total: 3 });
    hostSends('nobody-listens', {});

    expect(progress).toEqual([{ page: 1, total: 3 }, ['second', { page: 1, total: 3 }]]);
    expect(other).not.toHaveBeenCalled();
  });

  it('keeps dispatching when one listener throws', async () => {
    fakeIpc();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { listen } = await loadEvents();
    const after = vi.fn();
    await listen('tick', () => {
      throw new Error('boom');
    });
    await listen('tick', after);

    hostSends('tick', 1);

    expect(after).toHaveBeenCalledWith(1);
    expect(error).toHaveBeenCalledOnce();
  });
});

describe('host subscriptions', () => {
  it('subscribes a name on its first listener and unsubscribes on its last', async () => {
    const ipc = fakeIpc();
    const { listen } = await loadEvents();
    const handler = vi.fn();
    const first = await listen('window:drop', handler);
    const second = await listen('window:drop', handler);
    expect(ipc.calls.map((call) => [call.command, call.args])).toEqual([
      ['plugin:event|listen', { event: 'window:drop' }],
    ]);

    first();
    first();
    await settle();
    hostSends('window:drop', 'x');
    expect(handler).toHaveBeenCalledOnce();
    expect(ipc.commands()).toEqual(['plugin:event|listen']);

    second();
    await settle();
    hostSends('window:drop', 'y');
    expect(handler).toHaveBeenCalledOnce();
    expect(ipc.calls.map((call) => [call.command, call.args])).toEqual([
      ['plugin:event|listen', { event: 'window:drop' }],
      ['plugin:event|unlisten', { event: 'window:drop' }],
    ]);
  });

  it('subscribes again when a listener comes while the unsubscribe is on its way', async () => {
    let releaseUnlisten = () => {};
    const ipc = fakeIpc((command) =>
      command === 'plugin:event|unlisten'
        ? new Promise((resolve) => (releaseUnlisten = () => resolve(undefined)))
        : undefined,
    );
    const { listen } = await loadEvents();
    (await listen('e', () => {}))();
    await settle();

    const pending = listen('e', () => {});
    releaseUnlisten();
    await pending;

    expect(ipc.commands()).toEqual([
      'plugin:event|listen',
      'plugin:event|unlisten',
      'plugin:event|listen',
    ]);
  });

  it('keeps the subscription when a listener is replaced at once', async () => {
    const ipc = fakeIpc();
    const { listen } = await loadEvents();
    const unlisten = await listen('korvenast:adopt-tab', () => {});
    unlisten();
    await listen('korvenast:adopt-tab', () => {});
    await settle();
    expect(ipc.commands()).toEqual(['plugin:event|listen']);
  });

  it('rejects with the host’s text and drops the listener when subscribing fails', async () => {
    let fail = true;
    const ipc = fakeIpc(() => (fail ? { error: 'not allowed' } : undefined));
    const { listen } = await loadEvents();
    const handler = vi.fn();

    await expect(listen('e', handler)).rejects.toBe('not allowed');
    hostSends('e', 1);
    expect(handler).not.toHaveBeenCalled();

    fail = false;
    await listen('e', handler);
    hostSends('e', 2);
    expect(handler).toHaveBeenCalledWith(2);
    expect(ipc.commands()).toEqual(['plugin:event|listen', 'plugin:event|listen']);
  });
});

describe('sending events', () => {
  it('emits to every window or to one window, with null for no payload', async () => {
    const ipc = fakeIpc();
    const { emit, emitTo } = await loadEvents();
    await emit('single-instance-open', { args: ['a.pdf'] });
    await emitTo('doc-1', 'korvenast:adopt-tab', { name: 'a.pdf' });
    await emit('ping');
    expect(ipc.calls.map((call) => [call.command, call.args])).toEqual([
      ['plugin:event|emit', { event: 'single-instance-open', payload: { args: ['a.pdf'] } }],
      [
        'plugin:event|emit_to',
        { target: 'doc-1', event: 'korvenast:adopt-tab', payload: { name: 'a.pdf' } },
      ],
      ['plugin:event|emit', { event: 'ping', payload: null }],
    ]);
  });
});
