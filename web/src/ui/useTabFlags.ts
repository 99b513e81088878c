// What the save and page-edit buttons of a tab need to know, read once.

import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';

export function useBusy(tabId: string): boolean {
  return useDocStore((state) => state.docs[tabId]?.busy ?? false);
}

export function useDirty(tabId: string): boolean {
  return useAppStore((state) => state.tabs.find((tab) => tab.id === tabId)?.dirty ?? false);
}

/** Whether the markups or the page edits have a step to undo and to redo. */
export function useUndoSteps(tabId: string): { canUndo: boolean; canRedo: boolean } {
  const markupUndo = useAnnotStore((state) => (state.history[tabId]?.length ?? 0) > 0);
  const markupRedo = useAnnotStore((state) => (state.future[tabId]?.length ?? 0) > 0);
  const pageUndo = useDocStore((state) => (state.docs[tabId]?.historyLen ?? 0) > 0);
  const pageRedo = useDocStore((state) => (state.docs[tabId]?.futureLen ?? 0) > 0);
  return { canUndo: markupUndo || pageUndo, canRedo: markupRedo || pageRedo };
}
