import { beforeEach, describe, expect, it } from 'vitest';
import { useCloseStore } from './closeStore';
import { fakeIpc } from '../native/fakeIpc';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { resetStores } from '../testing/openedTab';
import { requestCloseTab } from './requestCloseTab';

describe('requestCloseTab', () => {
  beforeEach(() => {
    resetStores();
    useCloseStore.setState({ tabId: null });
    fakeIpc();
    const app = useAppStore.getState();
    app.addTab({ id: 'clean', path: '/a.pdf', name: 'a.pdf', loading: false });
    app.addTab({ id: 'dirty', path: '/b.pdf', name: 'b.pdf', loading: false, dirty: true });
    for (const id of ['clean', 'dirty']) {
      useDocStore
        .getState()
        .initDoc(id, { pageCount: 1, pageSizes: [{ width: 1, height: 1 }], fileSize: 1 });
    }
  });

  it('closes a clean tab at once and drops its view state', () => {
    requestCloseTab('clean');
    expect(useAppStore.getState().tabs.map((tab) => tab.id)).toEqual(['dirty']);
    expect(useDocStore.getState().docs.clean).toBeUndefined();
    expect(useCloseStore.getState().tabId).toBeNull();
  });

  it('keeps a dirty tab and hands the question to the unsaved-changes dialog', () => {
    requestCloseTab('dirty');
    expect(useAppStore.getState().tabs).toHaveLength(2);
    expect(useCloseStore.getState().tabId).toBe('dirty');
  });
});
