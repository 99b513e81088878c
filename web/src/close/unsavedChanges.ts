// What the unsaved-changes dialog does: a window or one tab is about to close
// while documents in it have changes that are not saved.

import { saveDoc } from '../document/operations';
import { currentWindow, type CloseRequestedEvent } from '../native';
import { useAppStore } from '../stores/appStore';
import type { Tab } from '../stores/types';
import { releaseTab } from './requestCloseTab';
import { useCloseStore } from './closeStore';

/** The whole window, or one tab of it. */
export type CloseScope = { kind: 'window' } | { kind: 'tab'; tabId: string };

/** The question being asked: the window's close wins over a tab's. */
export function currentScope(confirmCloseOpen: boolean, tabId: string | null): CloseScope | null {
  if (confirmCloseOpen) return { kind: 'window' };
  return tabId === null ? null : { kind: 'tab', tabId };
}

/** The dirty tabs the question is about, in strip order. */
export function dirtyTabsIn(scope: CloseScope, tabs: readonly Tab[]): Tab[] {
  return tabs.filter(
    (tab) => tab.dirty === true && (scope.kind === 'window' || tab.id === scope.tabId),
  );
}

/** The window's close-requested listener: a dirty tab keeps the window open and asks. */
export function askOnCloseRequested(event: CloseRequestedEvent): void {
  const app = useAppStore.getState();
  if (!app.tabs.some((tab) => tab.dirty)) return;
  event.preventDefault();
  app.setConfirmCloseOpen(true);
}

/** Leaves everything as it was. */
export function cancelClose(scope: CloseScope): void {
  if (scope.kind === 'window') useAppStore.getState().setConfirmCloseOpen(false);
  else useCloseStore.getState().clearTabQuestion();
}

/** Closes at once; the changes are lost. */
export async function closeWithoutSaving(scope: CloseScope): Promise<void> {
  if (scope.kind === 'window') {
    // Destroying raises no second close request.
    await currentWindow.destroy();
    return;
  }
  useCloseStore.getState().clearTabQuestion();
  releaseTab(scope.tabId);
}

/**
 * Saves the listed tabs one after another, each handling its own failure, and closes once
 * nothing in the scope is dirty; otherwise the question stays for the tabs still dirty.
 */
export async function saveAllAndClose(scope: CloseScope, tabIds: readonly string[]): Promise<void> {
  for (const tabId of tabIds) await saveDoc(tabId);
  if (dirtyTabsIn(scope, useAppStore.getState().tabs).length === 0) {
    await closeWithoutSaving(scope);
  }
}
