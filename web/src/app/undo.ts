// Undo and redo of a tab, shared by the keyboard and the toolbar: the markups
// first, and the page edits only when the markups had no step to take.

import { redo as redoPages, undo as undoPages } from '../document/operations';
import { useAnnotStore } from '../stores/annotStore';

export async function undoTab(tabId: string): Promise<void> {
  if (!useAnnotStore.getState().undo(tabId)) await undoPages(tabId);
}

export async function redoTab(tabId: string): Promise<void> {
  if (!useAnnotStore.getState().redo(tabId)) await redoPages(tabId);
}
