// The menu a right-click on a markup opens: its colour, its opacity and
// Delete, each one undo step. It floats over the window, outside the page,
// and closes with a press outside it or Escape.

import { Trash2 } from 'lucide-react';
import { createPortal } from 'react-dom';
import { MARKUP_COLORS, type Annot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useEscapeLayer } from '../ui/escapeLayers';

export interface ContextMenuAt {
  x: number;
  y: number;
  id: string;
}

interface Props {
  tabId: string;
  at: ContextMenuAt;
  annot: Annot;
  onClose: () => void;
}

export function MarkupContextMenu({ tabId, at, annot, onClose }: Props) {
  const store = useAnnotStore.getState;
  useEscapeLayer(onClose);
  const opacity = Math.round((annot.opacity ?? 1) * 100);
  return createPortal(
    <>
      <div
        className="fixed inset-0 z-40"
        data-testid="markup-menu-backdrop"
        onPointerDown={onClose}
        onContextMenu={(event) => {
          event.preventDefault();
          onClose();
        }}
      />
      <div
        role="menu"
        aria-label="Markup"
        className="fixed z-50 flex w-44 flex-col gap-2 rounded-lg border border-edge bg-surface-2 p-2 text-[12px] text-ink shadow-lg"
        style={{ left: at.x, top: at.y }}
        onPointerDown={(event) => event.stopPropagation()}
        onContextMenu={(event) => event.preventDefault()}
      >
        <div className="flex justify-between">
          {MARKUP_COLORS.map((color) => (
            <button
              key={color}
              type="button"
              title={color}
              aria-label={`Colour ${color}`}
              aria-pressed={annot.color === color}
              className="size-3.5 rounded-full ring-offset-1 ring-offset-surface-2 aria-pressed:ring-2 aria-pressed:ring-accent"
              style={{ background: color }}
              onClick={() => {
                store().checkpoint(tabId);
                store().updateAnnot(tabId, annot.id, { color });
              }}
            />
          ))}
        </div>
        <label className="flex items-center gap-2 text-ink-muted">
          Opacity
          <input
            type="range"
            aria-label="Opacity"
            min={20}
            max={100}
            step={10}
            value={opacity}
            className="min-w-0 flex-1 accent-accent"
            onPointerDown={() => store().checkpoint(tabId)}
            onChange={(event) =>
              store().updateAnnot(tabId, annot.id, { opacity: Number(event.target.value) / 100 })
            }
          />
        </label>
        <button
          type="button"
          aria-label="Delete"
          className="flex items-center gap-1.5 rounded px-1.5 py-1 text-left hover:bg-surface-3"
          onClick={() => {
            store().deleteAnnot(tabId, annot.id);
            onClose();
          }}
        >
          <Trash2 size={12} /> Delete
        </button>
      </div>
    </>,
    document.body,
  );
}
