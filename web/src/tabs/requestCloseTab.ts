// The one way a user closes a tab.

import { unregisterDoc } from '../document/registry';
import { ask } from '../native';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';

/** Closes the tab, asking first when it has unsaved changes; drops its document, view state and markups. */
export async function requestCloseTab(tabId: string): Promise<void> {
  const tab = useAppStore.getState().tabs.find((t) => t.id === tabId);
  if (!tab) return;
  if (tab.dirty) {
    const close = await ask(`${tab.name} has unsaved changes. Close without saving?`, {
      title: 'Unsaved changes',
      kind: 'warning',
    });
    if (!close) return;
  }
  releaseTab(tabId);
}

/** Drops the tab with its document, view state and markups, without asking. */
export function releaseTab(tabId: string): void {
  unregisterDoc(tabId);
  useDocStore.getState().removeDoc(tabId);
  useAnnotStore.getState().removeTab(tabId);
  useAppStore.getState().closeTab(tabId);
}
