// Each document's chat, kept in application data under a key made from its
// path, so reopening the file shows its chat again. A tab without a path (a
// generated document not yet saved) keeps its chat in memory only.

import { loadAppData, saveAppData } from '../native';
import { useAiStore, type ChatMessage, type ChatUsage } from '../stores/aiStore';
import { useAppStore } from '../stores/appStore';
import { isRecord } from '../stores/records';

/** "chat-" and the djb2 hash of the path's UTF-16 code units, in lower-case hexadecimal. */
export function chatKey(path: string): string {
  let hash = 5381;
  for (let i = 0; i < path.length; i++) hash = (Math.imul(hash, 33) + path.charCodeAt(i)) >>> 0;
  return `chat-${hash.toString(16)}`;
}

function tabPath(tabId: string): string {
  return useAppStore.getState().tabs.find((tab) => tab.id === tabId)?.path ?? '';
}

const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isInteger(value) && value >= 0;

function usageFrom(value: unknown): ChatUsage | undefined {
  if (!isRecord(value)) return undefined;
  const { inputTokens, outputTokens, cacheReadTokens } = value;
  return isCount(inputTokens) && isCount(outputTokens) && isCount(cacheReadTokens)
    ? { inputTokens, outputTokens, cacheReadTokens }
    : undefined;
}

/** A stored message read field by field; anything that is not a message is left out. */
function messageFrom(value: unknown): ChatMessage | null {
  if (!isRecord(value)) return null;
  const { role, text, thinking, actions } = value;
  if ((role !== 'user' && role !== 'assistant') || typeof text !== 'string') return null;
  const message: ChatMessage = { role, text };
  if (typeof thinking === 'string') message.thinking = thinking;
  const usage = usageFrom(value.usage);
  if (usage) message.usage = usage;
  // The file keeps the lines only: the history that could take them back ended with the tab that made them.
  if (Array.isArray(actions) && actions.every((line) => typeof line === 'string')) {
    message.actions = actions.map((text: string) => ({ text, undoable: false }));
  }
  return message;
}

/** A message as the chat file holds it. */
function messageRecord(message: ChatMessage): unknown {
  const { actions, ...rest } = message;
  return actions ? { ...rest, actions: actions.map((action) => action.text) } : rest;
}

export function chatFromRecord(value: unknown): ChatMessage[] {
  if (!Array.isArray(value)) return [];
  return value.map(messageFrom).filter((message) => message !== null);
}

/** Looks the tab's stored chat up once; a chat begun before the read finished is kept. */
export async function loadChat(tabId: string): Promise<void> {
  const ai = useAiStore.getState();
  if (ai.hydratedChats[tabId]) return;
  ai.markChatHydrated(tabId);
  const path = tabPath(tabId);
  if (path === '') return;
  const stored = chatFromRecord(await loadAppData(chatKey(path)));
  const now = useAiStore.getState();
  if (stored.length > 0 && (now.chats[tabId] ?? []).length === 0 && now.hydratedChats[tabId]) {
    now.setChat(tabId, stored);
  }
}

export function saveChat(tabId: string): void {
  const path = tabPath(tabId);
  if (path === '') return;
  void saveAppData(chatKey(path), (useAiStore.getState().chats[tabId] ?? []).map(messageRecord));
}

/** "New chat": empties the tab's chat and its stored copy. */
export function clearChat(tabId: string): void {
  useAiStore.getState().setChat(tabId, []);
  saveChat(tabId);
}
