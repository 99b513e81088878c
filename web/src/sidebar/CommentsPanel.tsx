import { useDocStore } from '../stores/docStore';
import { listComments, type CommentItem } from './comments';
import { useVersionRead } from './useVersionRead';

const NO_COMMENTS: CommentItem[] = [];

export function CommentsPanel({ tabId, version }: { tabId: string; version: number }) {
  const comments = useVersionRead(listComments, tabId, version, NO_COMMENTS);
  return (
    <div data-comments className="absolute inset-0 space-y-1.5 overflow-y-auto p-2">
      {comments.map((comment, i) => (
        <button
          key={i}
          type="button"
          onClick={() => useDocStore.getState().requestScroll(tabId, comment.page)}
          className="block w-full rounded-md border border-edge bg-surface-2 px-2 py-1.5 text-left hover:border-edge-strong hover:bg-surface-3"
        >
          <div className="flex items-baseline justify-between gap-2">
            <span className="text-[10px] font-semibold tracking-wide text-accent uppercase">
              {comment.kind}
            </span>
            <span className="shrink-0 text-[10px] text-ink-faint">p. {comment.page}</span>
          </div>
          {comment.author && (
            <div className="truncate text-[10px] font-semibold text-ink-muted">
              {comment.author}
            </div>
          )}
          {comment.text && (
            <div className="line-clamp-3 text-[11px] leading-snug text-ink">{comment.text}</div>
          )}
        </button>
      ))}
    </div>
  );
}
