// Undo and redo of a tab, shared by the keyboard and the toolbar.

import { useAnnotStore } from '../stores/annotStore';

export function undoTab(tabId: string): boolean {
  return useAnnotStore.getState().undo(tabId);
}

export function redoTab(tabId: string): boolean {
  return useAnnotStore.getState().redo(tabId);
}
