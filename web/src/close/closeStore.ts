// Which single tab the unsaved-changes dialog asks about. Closing the whole
// window is `confirmCloseOpen` of the workspace store.

import { create } from 'zustand';

interface CloseState {
  /** The dirty tab whose close waits for the user's answer. */
  tabId: string | null;
  askBeforeClosingTab: (tabId: string) => void;
  clearTabQuestion: () => void;
}

export const useCloseStore = create<CloseState>()((set) => ({
  tabId: null,
  askBeforeClosingTab: (tabId) => set({ tabId }),
  clearTabQuestion: () => set({ tabId: null }),
}));
