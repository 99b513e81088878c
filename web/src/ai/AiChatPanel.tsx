import {
  ListChecks,
  MessageSquarePlus,
  ScanText,
  Send,
  Settings,
  Sparkles,
  Square,
  X,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent } from 'react';
import { invoke } from '../native';
import { useAiStore, type ChatMessage, type ChatUsage } from '../stores/aiStore';
import { Button } from '../ui/Button';
import { openExternalUrl } from '../updates/externalLinks';
import { sendChatMessage, stopChat } from './agentLoop';
import { ChatBubble } from './ChatBubble';
import { clearChat, loadChat } from './chatHistory';
import { API_KEY_PAGE, API_KEY_PAGE_HOST } from './keyPage';
import { explainPrompt, QUICK_PROMPTS } from './quickPrompts';

const INPUT_MAX_HEIGHT = 220;
const NO_CHAT: ChatMessage[] = [];

function IconButton({
  title,
  icon: Icon,
  onClick,
  disabled,
}: {
  title: string;
  icon: LucideIcon;
  onClick: () => void;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      disabled={disabled}
      onClick={onClick}
      className="grid size-7 shrink-0 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink disabled:pointer-events-none disabled:opacity-40"
    >
      <Icon size={15} />
    </button>
  );
}

export function QuickActionButton({
  icon: Icon,
  label,
  disabled,
  onClick,
}: {
  icon: LucideIcon;
  label: string;
  disabled: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      // A press must not clear the text selection that "Explain selection" reads.
      onMouseDown={(event) => event.preventDefault()}
      className="inline-flex items-center gap-1 rounded-full border border-edge bg-surface-2 px-2.5 py-1 text-[12px] text-ink hover:bg-surface-3 disabled:pointer-events-none disabled:opacity-40"
    >
      <Icon size={12} className="text-accent" />
      {label}
    </button>
  );
}

export function usageLine(usage: ChatUsage): string {
  const n = (value: number) => value.toLocaleString();
  const cached = usage.cacheReadTokens > 0 ? ` · ${n(usage.cacheReadTokens)} cached` : '';
  return `${n(usage.inputTokens)} in · ${n(usage.outputTokens)} out${cached}`;
}

function latestUsage(chat: readonly ChatMessage[]): ChatUsage | null {
  for (let i = chat.length - 1; i >= 0; i--) {
    const usage = chat[i]!.usage;
    if (usage) return usage;
  }
  return null;
}

function NoKeyNotice({ company }: { company: boolean }) {
  const openSettings = () => useAiStore.getState().setSettingsOpen(true);
  return (
    <div className="flex flex-col items-start gap-2 rounded-lg border border-edge bg-surface-2 p-3 text-ink">
      <p>
        {company
          ? 'Sign in with your company account to use AI features.'
          : 'Add your Anthropic API key to use AI features.'}
      </p>
      <Button tone="primary" onClick={openSettings}>
        {company ? 'Sign in' : 'Open AI settings'}
      </Button>
      {!company && (
        <button
          type="button"
          className="text-[12px] text-ink-muted underline decoration-dotted hover:text-ink"
          onClick={() => void openExternalUrl(API_KEY_PAGE)}
        >
          Don&apos;t have one? Get an API key at {API_KEY_PAGE_HOST}
        </button>
      )}
    </div>
  );
}

/** Keeps `hasKey` in step with the keyring while no key is known. */
function useKeyStatus(): void {
  const hasKey = useAiStore((s) => s.hasKey);
  const hasGatewayToken = useAiStore((s) => s.hasGatewayToken);
  useEffect(() => {
    if (hasKey) return;
    let live = true;
    invoke('ai_key_status').then(
      (stored) => {
        if (live) useAiStore.getState().setHasKey(stored === true);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [hasKey, hasGatewayToken]);
}

/** The resize grip on the panel's left edge; the width is written once, on release. */
function ResizeGrip() {
  const drag = useRef<{ x: number; width: number } | null>(null);
  const [dragging, setDragging] = useState(false);
  const onDown = (event: PointerEvent<HTMLDivElement>) => {
    drag.current = { x: event.clientX, width: useAiStore.getState().settings.panelWidth };
    event.currentTarget.setPointerCapture(event.pointerId);
    setDragging(true);
  };
  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    useAiStore.getState().setPanelWidth(drag.current.width - (event.clientX - drag.current.x));
  };
  const onUp = () => {
    if (!drag.current) return;
    drag.current = null;
    setDragging(false);
    const ai = useAiStore.getState();
    ai.setPanelWidth(ai.settings.panelWidth, true);
  };
  return (
    <div
      title="Drag to resize"
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onPointerCancel={onUp}
      className={`absolute inset-y-0 -left-[3px] z-10 w-1.5 cursor-col-resize hover:bg-accent ${dragging ? 'bg-accent' : ''}`}
    />
  );
}

/** The assistant's side panel for one tab. */
export function AiChatPanel({ tabId }: { tabId: string }) {
  const chat = useAiStore((s) => s.chats[tabId] ?? NO_CHAT);
  const streaming = useAiStore((s) => s.streaming[tabId] ?? null);
  const error = useAiStore((s) => s.error[tabId] ?? null);
  const hasKey = useAiStore((s) => s.hasKey);
  const company = useAiStore((s) => s.settings.authMode === 'company');
  const width = useAiStore((s) => s.settings.panelWidth);
  const [input, setInput] = useState('');
  const messages = useRef<HTMLDivElement>(null);
  const inputBox = useRef<HTMLTextAreaElement>(null);
  useKeyStatus();

  useEffect(() => {
    void loadChat(tabId);
  }, [tabId]);

  useLayoutEffect(() => {
    const area = messages.current;
    if (area) area.scrollTop = area.scrollHeight;
  }, [chat.length, streaming?.text]);

  useLayoutEffect(() => {
    const box = inputBox.current;
    if (!box) return;
    box.style.height = 'auto';
    box.style.height = `${Math.min(box.scrollHeight, INPUT_MAX_HEIGHT)}px`;
  }, [input]);

  const answering = streaming !== null;
  const send = (text: string) => {
    const trimmed = text.trim();
    if (trimmed === '' || answering || !hasKey) return;
    setInput('');
    void sendChatMessage(tabId, trimmed);
  };
  const usage = latestUsage(chat);
  const quickDisabled = answering || !hasKey;

  return (
    <aside
      aria-label="AI assistant"
      data-ai-panel={tabId}
      style={{ width }}
      className="relative flex h-full shrink-0 flex-col border-l border-edge bg-surface-1"
    >
      <ResizeGrip />
      <header className="flex h-9 shrink-0 items-center gap-1.5 border-b border-edge px-2">
        <Sparkles size={15} className="text-accent" />
        <span className="flex-1 font-semibold">Claude AI</span>
        <IconButton title="New chat" icon={MessageSquarePlus} onClick={() => clearChat(tabId)} />
        <IconButton
          title="AI settings"
          icon={Settings}
          onClick={() => useAiStore.getState().setSettingsOpen(true)}
        />
        <IconButton
          title="Close panel"
          icon={X}
          onClick={() => useAiStore.getState().setPanelOpen(false)}
        />
      </header>
      <div className="flex shrink-0 flex-wrap gap-1.5 border-b border-edge px-2 py-2">
        <QuickActionButton
          icon={ListChecks}
          label="Summarize"
          disabled={quickDisabled}
          onClick={() => send(QUICK_PROMPTS.summarize)}
        />
        <QuickActionButton
          icon={ScanText}
          label="Key facts"
          disabled={quickDisabled}
          onClick={() => send(QUICK_PROMPTS.keyFacts)}
        />
        <QuickActionButton
          icon={Sparkles}
          label="Explain selection"
          disabled={quickDisabled}
          onClick={() => send(explainPrompt(window.getSelection()?.toString() ?? ''))}
        />
      </div>
      <div
        ref={messages}
        data-chat-messages
        className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-3 py-3"
      >
        {!hasKey && <NoKeyNotice company={company} />}
        {hasKey && chat.length === 0 && !answering && (
          <p className="m-auto text-center text-ink-muted">
            Ask anything about this document,
            <br />
            or use a quick action above.
          </p>
        )}
        {chat.map((message, index) => (
          <ChatBubble
            key={index}
            role={message.role}
            text={message.text}
            thinking={message.thinking}
            actions={message.actions}
          />
        ))}
        {streaming && (
          <ChatBubble
            role="assistant"
            text={streaming.text}
            thinking={streaming.thinking}
            streaming
          />
        )}
        {error !== null && (
          <div
            role="alert"
            className="rounded-md border border-red-500/40 bg-red-500/10 px-3 py-2 text-red-500"
          >
            {error}
          </div>
        )}
      </div>
      {usage && (
        <div data-ai-usage className="shrink-0 px-3 pb-1 text-[11px] text-ink-faint">
          {usageLine(usage)}
        </div>
      )}
      <div className="flex shrink-0 items-end gap-1.5 border-t border-edge p-2">
        <textarea
          ref={inputBox}
          rows={2}
          value={input}
          disabled={!hasKey}
          aria-label="Message to the AI assistant"
          placeholder={
            hasKey
              ? 'Ask Claude about this document… (Shift+Enter for a new line)'
              : company
                ? 'Sign in above to use AI'
                : 'Add your Anthropic API key above to use AI'
          }
          onChange={(event) => setInput(event.target.value)}
          onKeyDown={(event) => {
            event.stopPropagation();
            if (event.key === 'Enter' && !event.shiftKey) {
              event.preventDefault();
              send(input);
            }
          }}
          className="min-h-0 flex-1 resize-none rounded-md border border-edge bg-surface-2 px-2 py-1.5 text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none disabled:opacity-50"
        />
        {answering ? (
          <IconButton title="Stop" icon={Square} onClick={() => stopChat(tabId)} />
        ) : (
          <IconButton
            title="Send (Enter)"
            icon={Send}
            disabled={input.trim() === '' || !hasKey}
            onClick={() => send(input)}
          />
        )}
      </div>
    </aside>
  );
}
