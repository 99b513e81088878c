// The AI assistant's state: its settings, whether a key is stored, the panel
// and dialog flags, and per tab the chat, the answer being written and the
// last error. The loop and the request client that fill it live in ai/.

import { create } from 'zustand';
import { loadAppData, saveAppData } from '../native';
import { isRecord } from './records';

export const AI_SETTINGS_KEY = 'ai-settings';

export const DEFAULT_MODEL = 'claude-sonnet-5';
export const DEFAULT_MAX_TOKENS = 16384;
export const PANEL_MIN_WIDTH = 300;
export const PANEL_MAX_WIDTH = 640;
export const DEFAULT_GATEWAY_URL = 'https://gateway.korvenast.com';
/** The gateway address earlier versions stored as their default; read back as today's. */
export const FORMER_GATEWAY_URL = 'https://ai.korvenast.com';

export type AuthMode = 'apiKey' | 'company';

export interface AiSettings {
  model: string;
  maxTokens: number;
  visualMode: boolean;
  panelWidth: number;
  authMode: AuthMode;
  gatewayUrl: string;
  signedInAs: unknown;
}

export const DEFAULT_AI_SETTINGS: AiSettings = {
  model: DEFAULT_MODEL,
  maxTokens: DEFAULT_MAX_TOKENS,
  visualMode: true,
  panelWidth: 360,
  authMode: 'apiKey',
  gatewayUrl: DEFAULT_GATEWAY_URL,
  signedInAs: null,
};

export interface ChatUsage {
  inputTokens: number;
  outputTokens: number;
  cacheReadTokens: number;
}

/** One change the assistant's tools made, and whether Ctrl+Z in the tab takes it back. */
export interface ChatAction {
  text: string;
  undoable: boolean;
}

export interface ChatMessage {
  role: 'user' | 'assistant';
  text: string;
  thinking?: string;
  usage?: ChatUsage;
  actions?: ChatAction[];
}

export interface StreamingState {
  requestId: string;
  text: string;
  thinking: string;
}

interface AiStore {
  settings: AiSettings;
  hasKey: boolean;
  hasGatewayToken: boolean;
  panelOpen: boolean;
  settingsOpen: boolean;
  chats: Record<string, ChatMessage[]>;
  hydratedChats: Record<string, true>;
  streaming: Record<string, StreamingState | null>;
  error: Record<string, string | null>;
  hydrate: () => Promise<void>;
  setSettings: (patch: Partial<AiSettings>) => void;
  setPanelWidth: (width: number, persist?: boolean) => void;
  setHasKey: (hasKey: boolean) => void;
  setHasGatewayToken: (hasGatewayToken: boolean) => void;
  setPanelOpen: (open: boolean) => void;
  setSettingsOpen: (open: boolean) => void;
  setChat: (tabId: string, chat: ChatMessage[]) => void;
  appendMessage: (tabId: string, message: ChatMessage) => void;
  setStreaming: (tabId: string, streaming: StreamingState | null) => void;
  patchStreaming: (tabId: string, text: string, thinking: string) => void;
  setError: (tabId: string, error: string | null) => void;
  markChatHydrated: (tabId: string) => void;
  removeTab: (tabId: string) => void;
}

const clampWidth = (width: number) =>
  Math.min(PANEL_MAX_WIDTH, Math.max(PANEL_MIN_WIDTH, Math.round(width)));

const KNOWN_FIELD_CHECKS: Record<keyof AiSettings, (value: unknown) => boolean> = {
  model: (v) => typeof v === 'string',
  maxTokens: Number.isInteger,
  visualMode: (v) => typeof v === 'boolean',
  panelWidth: Number.isFinite,
  authMode: (v) => v === 'apiKey' || v === 'company',
  gatewayUrl: (v) => typeof v === 'string',
  signedInAs: () => true,
};

/**
 * The stored record laid over the defaults. Fields this version does not know are kept (and written back);
 * known fields of the wrong kind take their default. Model, token budget and context mode always start at
 * their defaults, and the page always starts in API-key mode.
 */
export function aiSettingsFromRecord(value: unknown): AiSettings {
  const merged: Record<string, unknown> = { ...DEFAULT_AI_SETTINGS };
  if (isRecord(value)) {
    for (const [key, field] of Object.entries(value)) {
      const check = KNOWN_FIELD_CHECKS[key as keyof AiSettings] as
        ((v: unknown) => boolean) | undefined;
      if (!Object.hasOwn(KNOWN_FIELD_CHECKS, key) || check?.(field)) merged[key] = field;
    }
  }
  if (merged.gatewayUrl === FORMER_GATEWAY_URL) merged.gatewayUrl = DEFAULT_GATEWAY_URL;
  return {
    ...(merged as unknown as AiSettings),
    model: DEFAULT_MODEL,
    maxTokens: DEFAULT_MAX_TOKENS,
    visualMode: true,
    authMode: 'apiKey',
    signedInAs: null,
  };
}

function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!Object.hasOwn(map, key)) return map;
  const next = { ...map };
  delete next[key];
  return next;
}

export const useAiStore = create<AiStore>()((set, get) => {
  const persist = () => void saveAppData(AI_SETTINGS_KEY, get().settings);
  return {
    settings: DEFAULT_AI_SETTINGS,
    hasKey: false,
    hasGatewayToken: false,
    panelOpen: false,
    settingsOpen: false,
    chats: {},
    hydratedChats: {},
    streaming: {},
    error: {},

    hydrate: async () => {
      const stored = await loadAppData(AI_SETTINGS_KEY);
      if (stored === null) return;
      set({ settings: aiSettingsFromRecord(stored) });
    },
    setSettings: (patch) => {
      set((s) => ({ settings: { ...s.settings, ...patch } }));
      persist();
    },
    setPanelWidth: (width, save = false) => {
      set((s) => ({ settings: { ...s.settings, panelWidth: clampWidth(width) } }));
      if (save) persist();
    },
    setHasKey: (hasKey) => set({ hasKey }),
    setHasGatewayToken: (hasGatewayToken) => set({ hasGatewayToken }),
    setPanelOpen: (panelOpen) => set({ panelOpen }),
    setSettingsOpen: (settingsOpen) => set({ settingsOpen }),
    setChat: (tabId, chat) => set((s) => ({ chats: { ...s.chats, [tabId]: chat } })),
    appendMessage: (tabId, message) =>
      set((s) => ({ chats: { ...s.chats, [tabId]: [...(s.chats[tabId] ?? []), message] } })),
    setStreaming: (tabId, streaming) =>
      set((s) => ({ streaming: { ...s.streaming, [tabId]: streaming } })),
    patchStreaming: (tabId, text, thinking) =>
      set((s) => {
        const current = s.streaming[tabId];
        if (!current) return s;
        return { streaming: { ...s.streaming, [tabId]: { ...current, text, thinking } } };
      }),
    setError: (tabId, error) => set((s) => ({ error: { ...s.error, [tabId]: error } })),
    markChatHydrated: (tabId) =>
      set((s) => ({ hydratedChats: { ...s.hydratedChats, [tabId]: true } })),
    removeTab: (tabId) =>
      set((s) => ({
        chats: without(s.chats, tabId),
        streaming: without(s.streaming, tabId),
        error: without(s.error, tabId),
        hydratedChats: without(s.hydratedChats, tabId),
      })),
  };
});
