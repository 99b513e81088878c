import { Copy } from 'lucide-react';
import { memo } from 'react';
import type { ChatAction, ChatMessage } from '../stores/aiStore';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { AiMarkdown } from './AiMarkdown';

interface ChatBubbleProps {
  role: ChatMessage['role'];
  text: string;
  thinking?: string;
  actions?: ChatAction[];
  streaming?: boolean;
}

function Spinner({ label }: { label: string }) {
  return (
    <span className="inline-flex items-center gap-1 text-ink-muted">
      <PaintedSpinner size={12} /> {label}
    </span>
  );
}

/** One message of the chat; memoised, so a long chat repaints only the bubble being written. */
export const ChatBubble = memo(function ChatBubble({
  role,
  text,
  thinking,
  actions,
  streaming = false,
}: ChatBubbleProps) {
  if (role === 'user') {
    return (
      <div
        data-chat-role="user"
        className="ml-8 rounded-lg bg-accent/15 px-3 py-2 whitespace-pre-wrap text-ink select-text"
      >
        {text}
      </div>
    );
  }
  return (
    <div data-chat-role="assistant" className="group relative flex flex-col gap-1.5 text-ink">
      {thinking && (
        <details className="text-[12px]">
          <summary className="cursor-pointer text-ink-muted">
            {streaming && text === '' ? <Spinner label="Thinking…" /> : 'Thought process'}
          </summary>
          <div className="mt-1 border-l-2 border-edge pl-2 text-[11px] whitespace-pre-wrap text-ink-faint">
            {thinking}
          </div>
        </details>
      )}
      {streaming && text === '' && !thinking && <Spinner label="Working…" />}
      {actions?.map((action, index) => (
        <div key={index} className="flex items-center gap-1.5 text-[12px]">
          <span className="text-green-500">✔</span>
          <span className="flex-1">{action.text}</span>
          {action.undoable && <span className="text-ink-faint">Ctrl+Z undoes</span>}
        </div>
      ))}
      {text !== '' && <AiMarkdown text={text} />}
      {!streaming && text !== '' && (
        <button
          type="button"
          title="Copy response"
          onClick={() => void navigator.clipboard.writeText(text).catch(() => undefined)}
          className="absolute -top-1 right-0 hidden items-center gap-1 rounded border border-edge bg-surface-2 px-1.5 py-0.5 text-[11px] text-ink-muted group-hover:inline-flex hover:text-ink"
        >
          <Copy size={11} /> Copy
        </button>
      )}
    </div>
  );
});
