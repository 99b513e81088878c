// What the save and page-edit buttons of a tab need to know, read once.

import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { useHistoryStore } from '../stores/history';

export function useBusy(tabId: string): boolean {
  return useDocStore((state) => state.docs[tabId]?.busy ?? false);
}

export function useDirty(tabId: string): boolean {
  return useAppStore((state) => state.tabs.find((tab) => tab.id === tabId)?.dirty ?? false);
}

/** Whether the tab's edit history has a step to undo and to redo. */
export function useUndoSteps(tabId: string): { canUndo: boolean; canRedo: boolean } {
  const canUndo = useHistoryStore((state) => (state.tabs[tabId]?.past.length ?? 0) > 0);
  const canRedo = useHistoryStore((state) => (state.tabs[tabId]?.future.length ?? 0) > 0);
  return { canUndo, canRedo };
}
