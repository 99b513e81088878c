// The one way a user closes a tab.

import { forgetTabChat } from '../ai/runningAnswers';
import { useCloseStore } from './closeStore';
import { unregisterDoc } from '../document/registry';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';

/** Closes the tab; one with unsaved changes waits for the unsaved-changes dialog's answer. */
export function requestCloseTab(tabId: string): void {
  const tab = useAppStore.getState().tabs.find((t) => t.id === tabId);
  if (tab?.dirty) useCloseStore.getState().askBeforeClosingTab(tabId);
  else if (tab) releaseTab(tabId);
}

/** Drops the tab with its document, view state and markups, without asking. */
export function releaseTab(tabId: string): void {
  unregisterDoc(tabId);
  useDocStore.getState().removeDoc(tabId);
  useAnnotStore.getState().removeTab(tabId);
  forgetTabChat(tabId);
  useAppStore.getState().closeTab(tabId);
}
