import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';

async function load(answer: boolean) {
  vi.resetModules();
  const ipc = fakeIpc((command) =>
    command === 'plugin:dialog|message' ? { json: answer } : undefined,
  );
  const [{ requestCloseTab }, { useAppStore }, { useDocStore }, { useAnnotStore }] =
    await Promise.all([
      import('./requestCloseTab'),
      import('../stores/appStore'),
      import('../stores/docStore'),
      import('../stores/annotStore'),
    ]);
  useAppStore.getState().addTab({ id: 'clean', path: '/a.pdf', name: 'a.pdf', loading: false });
  useAppStore
    .getState()
    .addTab({ id: 'dirty', path: '/b.pdf', name: 'b.pdf', loading: false, dirty: true });
  for (const id of ['clean', 'dirty']) {
    useDocStore
      .getState()
      .initDoc(id, { pageCount: 1, pageSizes: [{ width: 1, height: 1 }], fileSize: 1 });
  }
  return { ipc, requestCloseTab, app: useAppStore, docs: useDocStore, annots: useAnnotStore };
}

describe('requestCloseTab', () => {
  beforeEach(() => vi.restoreAllMocks());

  it('closes a clean tab without asking and drops its view state', async () => {
    const { ipc, requestCloseTab, app, docs } = await load(false);
    await requestCloseTab('clean');
    expect(ipc.commands()).not.toContain('plugin:dialog|message');
    expect(app.getState().tabs.map((tab) => tab.id)).toEqual(['dirty']);
    expect(docs.getState().docs.clean).toBeUndefined();
  });

  it.each([
    [false, ['clean', 'dirty']],
    [true, ['clean']],
  ])('asks about a dirty tab; answer Yes = %s leaves %o', async (answer, left) => {
    const { ipc, requestCloseTab, app } = await load(answer);
    await requestCloseTab('dirty');
    expect(ipc.calls.find((call) => call.command === 'plugin:dialog|message')?.args).toMatchObject({
      title: 'Unsaved changes',
      kind: 'warning',
      buttons: 'YesNo',
      message: 'b.pdf has unsaved changes. Close without saving?',
    });
    expect(app.getState().tabs.map((tab) => tab.id)).toEqual(left);
  });
});
