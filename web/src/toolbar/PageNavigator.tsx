import { ChevronDown, ChevronUp } from 'lucide-react';
import { memo, useRef, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useDocStore } from '../stores/docStore';
import { HandToolButton, MagnifierButton } from './ToolButtons';
import { formatFileSize, pageFromField } from './zoom';
import { ZoomControl } from './ZoomControl';
import { keyName } from '../ui/keys';

/** Zoom and the view tools: they follow their own state, not the page the bar shows. */
const NavigatorTools = memo(function NavigatorTools({ tabId }: { tabId: string }) {
  return (
    <>
      <ZoomControl tabId={tabId} compact />
      <HandToolButton />
      <MagnifierButton />
    </>
  );
});

/** The status bar: page controls, zoom, the hand and magnifier tools, the file size. */
export function PageNavigator({ tabId }: { tabId: string }) {
  // What the bar shows, not the whole record: that changes with every page edit and zoom.
  const shown = useDocStore(
    useShallow((state) => {
      const doc = state.docs[tabId];
      return (
        doc && {
          currentPage: doc.currentPage,
          pageCount: doc.pageCount,
          label: doc.pageLabels?.[doc.currentPage - 1],
          fileSize: doc.fileSize,
        }
      );
    }),
  );
  const [editing, setEditing] = useState<string | null>(null);
  const cancelled = useRef(false);
  if (!shown) return null;

  const { currentPage, pageCount, label, fileSize } = shown;
  const goTo = (page: number) => {
    const target = Math.min(pageCount, Math.max(1, page));
    if (target !== currentPage) useDocStore.getState().requestScroll(tabId, target);
  };
  const commit = () => {
    if (editing === null) return;
    if (cancelled.current) {
      cancelled.current = false;
      setEditing(null);
      return;
    }
    const page = pageFromField(editing, pageCount);
    if (page !== null) useDocStore.getState().requestScroll(tabId, page);
    setEditing(null);
  };
  const stepClass =
    'grid size-6 place-items-center rounded text-ink-muted hover:bg-surface-3 hover:text-ink disabled:text-ink-faint disabled:hover:bg-transparent';

  return (
    <div className="relative flex h-8 shrink-0 items-center justify-center border-t border-edge bg-surface-1 px-3 text-xs text-ink-muted">
      <div className="flex items-center gap-1.5">
        <button
          type="button"
          title="Previous page"
          className={stepClass}
          disabled={currentPage <= 1}
          onClick={() => goTo(currentPage - 1)}
        >
          <ChevronUp size={14} />
        </button>
        <input
          aria-label="Page number"
          className="h-6 w-10 rounded border border-edge bg-surface-2 text-center text-ink tabular-nums outline-none focus:border-accent"
          value={editing ?? String(currentPage)}
          onFocus={(event) => {
            setEditing(String(currentPage));
            event.currentTarget.select();
          }}
          onChange={(event) => setEditing(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => {
            const key = keyName(event);
            if (key === 'Enter') event.currentTarget.blur();
            if (key === 'Escape') {
              // Leaving this way keeps the current page.
              cancelled.current = true;
              event.currentTarget.blur();
            }
          }}
        />
        <span className="tabular-nums">
          of {pageCount}
          {label && label !== String(currentPage) ? ` (${label})` : ''}
        </span>
        <button
          type="button"
          title="Next page"
          className={stepClass}
          disabled={currentPage >= pageCount}
          onClick={() => goTo(currentPage + 1)}
        >
          <ChevronDown size={14} />
        </button>
        <div className="mx-1.5 h-4 w-px bg-edge" />
        <NavigatorTools tabId={tabId} />
      </div>
      <span className="absolute right-3 tabular-nums">{formatFileSize(fileSize)}</span>
    </div>
  );
}
