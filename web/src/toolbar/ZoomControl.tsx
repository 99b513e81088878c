import { ChevronDown, Minus, Plus } from 'lucide-react';
import { useShallow } from 'zustand/react/shallow';
import { useDocStore } from '../stores/docStore';
import { zoomChoices, zoomStep } from './zoom';

/** Zoom out, the zoom select (fit modes and presets), zoom in. */
export function ZoomControl({ tabId, compact = false }: { tabId: string; compact?: boolean }) {
  // The zoom alone: the record changes with every scroll and page edit.
  const doc = useDocStore(
    useShallow((state) => {
      const record = state.docs[tabId];
      return (
        record && {
          zoomMode: record.zoomMode,
          customScale: record.customScale,
          effectiveScale: record.effectiveScale,
        }
      );
    }),
  );
  if (!doc) return null;
  const icon = compact ? 14 : 16;
  const { value, options } = zoomChoices(doc);
  const step = (direction: 1 | -1) => {
    const next = zoomStep(doc.effectiveScale, direction);
    if (next !== null) useDocStore.getState().setZoom(tabId, 'custom', next);
  };
  const buttonClass = `grid place-items-center rounded text-ink-muted hover:bg-surface-3 hover:text-ink ${
    compact ? 'size-6' : 'size-8'
  }`;

  return (
    <div className="flex items-center gap-0.5">
      <button
        type="button"
        title="Zoom out (Ctrl+-)"
        aria-label="Zoom out"
        className={buttonClass}
        onClick={() => step(-1)}
      >
        <Minus size={icon} />
      </button>
      <div className="relative">
        <select
          title="Zoom level"
          aria-label="Zoom level"
          value={value}
          className={`appearance-none rounded border border-edge bg-surface-2 pr-6 pl-2 text-ink tabular-nums outline-none hover:border-edge-strong focus-visible:border-accent ${
            compact ? 'h-6 text-xs' : 'h-7'
          }`}
          onChange={(event) => {
            const chosen = event.target.value;
            const docs = useDocStore.getState();
            if (chosen === 'fitWidth' || chosen === 'fitPage') docs.setZoom(tabId, chosen);
            else docs.setZoom(tabId, 'custom', Number(chosen));
          }}
        >
          {options.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <ChevronDown
          size={12}
          className="pointer-events-none absolute top-1/2 right-1.5 -translate-y-1/2 text-ink-muted"
        />
      </div>
      <button
        type="button"
        title="Zoom in (Ctrl+=)"
        aria-label="Zoom in"
        className={buttonClass}
        onClick={() => step(1)}
      >
        <Plus size={icon} />
      </button>
    </div>
  );
}
