import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, settle } from '../native/fakeIpc';

// The listeners as a fresh page subscribes them, with the stores of the same page.
async function freshPage() {
  vi.resetModules();
  // Node has no elements: nothing a key or paste lands on is a text field.
  vi.stubGlobal('HTMLElement', class {});
  vi.stubGlobal('Element', class {});
  vi.stubGlobal('window', new EventTarget());
  const ipc = fakeIpc();
  (await import('./windowListeners')).subscribeWindowListeners();
  await settle();
  const { useAppStore } = await import('../stores/appStore');
  const { dragOverStore } = await import('./dragOver');
  return { ipc, app: () => useAppStore.getState(), dragOver: () => dragOverStore.getState().over };
}

function press(key: string, mods: { ctrlKey?: boolean } = {}): Event {
  const event = Object.assign(new Event('keydown', { cancelable: true }), {
    key,
    code: '',
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });
  window.dispatchEvent(event);
  return event;
}

// The first use of an action loads its code, which under test takes a while.
const loaded = (check: () => void) => vi.waitFor(check, { timeout: 20_000 });

const hostSends = (name: string, payload: unknown = {}) =>
  globalThis.__KORVENAST_BRIDGE__!.event(name, payload);

beforeEach(() => {
  globalThis.__KORVENAST_LABEL__ = 'main';
});

describe('the window listeners of the first script', () => {
  it('subscribe the host events the window answers', async () => {
    const { ipc } = await freshPage();
    expect(ipc.calls.map((call) => (call.args as { event: string }).event).sort()).toEqual([
      'korvenast:adopt-tab',
      'single-instance-open',
      'window:close-requested',
      'window:drag-enter',
      'window:drag-leave',
      'window:drop',
    ]);
  });

  it("blocks a window key's default at the press and runs its command once its code has loaded", async () => {
    const { app } = await freshPage();
    const sidebarOpen = app().sidebarOpen;
    expect(press('b', { ctrlKey: true }).defaultPrevented).toBe(true);
    await loaded(() => expect(app().sidebarOpen).toBe(!sidebarOpen));
    expect(press('Escape').defaultPrevented).toBe(false);
    expect(press('q', { ctrlKey: true }).defaultPrevented).toBe(false);
  });

  it('keeps the window open and asks when a tab has unsaved changes', async () => {
    const { ipc, app } = await freshPage();
    app().addTab({
      id: 't1',
      name: 'Plan.pdf',
      path: '/site/Plan.pdf',
      loading: false,
      dirty: true,
    });
    hostSends('window:close-requested');
    await loaded(() => expect(app().confirmCloseOpen).toBe(true));
    expect(ipc.commands()).not.toContain('plugin:window|destroy');
  });

  it('shows the drop highlight while files are dragged over, and tells what a drop can hold', async () => {
    const { app, dragOver } = await freshPage();
    hostSends('window:drag-enter', { paths: ['/site/notes.txt'], position: { x: 1, y: 1 } });
    expect(dragOver()).toBe(true);
    hostSends('window:drag-leave');
    expect(dragOver()).toBe(false);
    hostSends('window:drop', { paths: ['/site/notes.txt'], position: { x: 1, y: 1 } });
    await loaded(() => expect(app().toast).toBe('Drop PDF or image files'));
    expect(dragOver()).toBe(false);
  });
});
