// Rotate, delete and insert pages of the active tab; each is one undo step.

import { FilePlusCorner, RotateCcw, RotateCw, Trash2 } from 'lucide-react';
import { deletePages, insertBlankAfter, rotatePages, targetPages } from '../document/operations';
import { useDocStore } from '../stores/docStore';
import { PaintedSpinner } from '../ui/PaintedSpinner';
import { ToolbarButton } from '../ui/ToolbarButton';
import { useBusy } from '../ui/useTabFlags';

const ICON = 16;

/** Always enabled: an edit asked for while another runs waits its turn. */
export function PageEditButtons({ tabId }: { tabId: string }) {
  const currentPage = () => useDocStore.getState().docs[tabId]?.currentPage ?? 1;
  return (
    <>
      <ToolbarButton
        title="Rotate 90° counter-clockwise"
        onClick={() => void rotatePages(tabId, targetPages(tabId), -90)}
      >
        <RotateCcw size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="Rotate 90° clockwise"
        onClick={() => void rotatePages(tabId, targetPages(tabId), 90)}
      >
        <RotateCw size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="Delete page(s)"
        onClick={() => void deletePages(tabId, targetPages(tabId))}
      >
        <Trash2 size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="Insert blank page after current"
        onClick={() => void insertBlankAfter(tabId, currentPage())}
      >
        <FilePlusCorner size={ICON} className="rotate-90" />
      </ToolbarButton>
    </>
  );
}

/** Shown at the end of the left group while a page edit runs. */
export function BusyIndicator({ tabId }: { tabId: string }) {
  const busy = useBusy(tabId);
  if (!busy) return null;
  return (
    <span className="ml-2 flex shrink-0 items-center text-xs text-ink-faint">
      <PaintedSpinner size={14} /> Working…
    </span>
  );
}
