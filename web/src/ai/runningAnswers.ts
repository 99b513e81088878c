// The answer each tab waits on, so Stop or closing the tab settles it at once,
// without loading the assistant for a tab that never asked.

import { invoke } from '../native';
import { useAiStore } from '../stores/aiStore';

export const running = new Map<string, AbortController>();

/** Aborts the tab's answer and tells the host; answers the request it was, or null. */
export function giveUp(tabId: string): string | null {
  const state = useAiStore.getState().streaming[tabId];
  running.get(tabId)?.abort();
  running.delete(tabId);
  if (!state) return null;
  invoke('ai_cancel', { requestId: state.requestId }).catch(() => undefined);
  return state.requestId;
}

/** A closed tab: its running request is cancelled and its chat state dropped, so nothing of it lands anywhere. */
export function forgetTabChat(tabId: string): void {
  giveUp(tabId);
  useAiStore.getState().removeTab(tabId);
}
