import { FileText, Plus, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { KeyboardEvent, PointerEvent as ReactPointerEvent } from 'react';
import { openFileDialog } from '../document/open';
import { currentWindow } from '../native';
import { useAppStore } from '../stores/appStore';
import type { Tab } from '../stores/types';
import { dropTornOffTab } from '../windows/move';
import { TearOffGhost, type Ghost } from '../windows/TearOffGhost';
import { requestCloseTab } from '../close/requestCloseTab';
import { keyName } from '../ui/keys';
import { PaintedSpinner } from '../ui/PaintedSpinner';

export const DRAG_START_DISTANCE = 5;
export const TEAR_OFF_DISTANCE = 44;

interface DragState {
  tabId: string;
  startX: number;
  startY: number;
  originalOrder: string[];
  /** This window's inner position (physical pixels) and scale, for the drop point on the screen. */
  innerX: number;
  innerY: number;
  scale: number;
  moved: boolean;
}

/** Fills in where this window is once the host answers; a failed query leaves 0, 0 and 1. */
function readWindowPlacement(state: DragState): void {
  currentWindow.innerPosition().then(
    ({ x, y }) => Object.assign(state, { innerX: x, innerY: y }),
    () => undefined,
  );
  currentWindow.scaleFactor().then(
    (scale) => Object.assign(state, { scale }),
    () => undefined,
  );
}

/**
 * Tabs that no longer fit, even shrunk to their least width, are reached by
 * scrolling the strip: the mouse wheel scrolls it sideways, and the active tab
 * is brought into view whenever it changes or the strip fills.
 */
function useStripScrolling(
  stripRef: React.RefObject<HTMLDivElement | null>,
  activeTabId: string | null,
  tabCount: number,
): void {
  const shown = tabCount > 0;
  useEffect(() => {
    const strip = stripRef.current;
    if (!strip) return;
    const onWheel = (event: WheelEvent) => {
      if (strip.scrollWidth <= strip.clientWidth || event.deltaY === 0) return;
      event.preventDefault();
      strip.scrollLeft += event.deltaY;
    };
    strip.addEventListener('wheel', onWheel, { passive: false });
    return () => strip.removeEventListener('wheel', onWheel);
  }, [stripRef, shown]);

  useEffect(() => {
    const strip = stripRef.current;
    if (!strip || activeTabId === null) return;
    const tab = [...strip.querySelectorAll<HTMLElement>('[role="tab"]')].find(
      (element) => element.dataset.tabId === activeTabId,
    );
    tab?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }, [stripRef, activeTabId, tabCount]);
}

/**
 * The row of tabs: a press activates, a sideways drag reorders live, a drag up
 * or down tears the tab off to another window, the close button or a middle
 * click closes.
 */
export function TabStrip() {
  const tabs = useAppStore((state) => state.tabs);
  const activeTabId = useAppStore((state) => state.activeTabId);
  const drag = useRef<DragState | null>(null);
  const stripRef = useRef<HTMLDivElement>(null);
  const [ghost, setGhost] = useState<(Ghost & { tabId: string }) | null>(null);
  const [movingTabId, setMovingTabId] = useState<string | null>(null);
  useStripScrolling(stripRef, activeTabId, tabs.length);

  if (tabs.length === 0) return null;

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>, tab: Tab) => {
    if (event.button === 1) {
      event.preventDefault();
      return;
    }
    if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
    const app = useAppStore.getState();
    app.setActiveTab(tab.id);
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = {
      tabId: tab.id,
      startX: event.clientX,
      startY: event.clientY,
      originalOrder: app.tabs.map((t) => t.id),
      innerX: 0,
      innerY: 0,
      scale: 1,
      moved: false,
    };
    readWindowPlacement(drag.current);
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const state = drag.current;
    const strip = stripRef.current;
    if (!state || !strip) return;
    const dx = event.clientX - state.startX;
    const dy = event.clientY - state.startY;
    if (!state.moved && Math.hypot(dx, dy) < DRAG_START_DISTANCE) return;
    state.moved = true;
    if (Math.abs(dy) > TEAR_OFF_DISTANCE) {
      const name = useAppStore.getState().tabs.find((t) => t.id === state.tabId)?.name ?? '';
      setGhost({ tabId: state.tabId, x: event.clientX, y: event.clientY, name });
      return;
    }
    setGhost(null);
    const middles = [...strip.querySelectorAll<HTMLElement>('[role="tab"]')]
      .filter((el) => el.dataset.tabId !== state.tabId)
      .map((el) => {
        const box = el.getBoundingClientRect();
        return box.left + box.width / 2;
      });
    const index = middles.filter((middle) => middle < event.clientX).length;
    useAppStore.getState().reorderTabs(state.tabId, index);
  };

  const endDrag = () => {
    drag.current = null;
    setGhost(null);
  };

  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const state = drag.current;
    if (!state) return;
    const tornOff = state.moved && Math.abs(event.clientY - state.startY) > TEAR_OFF_DISTANCE;
    endDrag();
    if (!tornOff) return;
    setMovingTabId(state.tabId);
    const point = {
      x: state.innerX + event.clientX * state.scale,
      y: state.innerY + event.clientY * state.scale,
    };
    dropTornOffTab(state.tabId, point)
      .catch((error: unknown) => console.error('Moving the tab failed', error))
      .finally(() => setMovingTabId(null));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const state = drag.current;
    if (keyName(event) !== 'Escape' || !state) return;
    const app = useAppStore.getState();
    state.originalOrder.forEach((id, index) => app.reorderTabs(id, index));
    endDrag();
  };

  return (
    <div
      ref={stripRef}
      role="tablist"
      className="flex h-9 shrink-0 items-end gap-0.5 overflow-x-auto bg-surface-0 px-1.5"
      onKeyDown={onKeyDown}
    >
      {tabs.map((tab) => {
        const active = tab.id === activeTabId;
        const busy = tab.loading || tab.id === movingTabId;
        return (
          <div
            key={tab.id}
            role="tab"
            data-tab-id={tab.id}
            aria-selected={active}
            aria-busy={busy}
            title={tab.path || tab.name}
            tabIndex={active ? 0 : -1}
            className={`group flex h-8 max-w-[13rem] min-w-[7rem] cursor-default items-center gap-2 rounded-t-md px-3 ${
              active
                ? 'border border-b-0 border-edge bg-surface-1 text-ink'
                : 'text-ink-muted hover:bg-surface-1/50 hover:text-ink'
            } ${ghost?.tabId === tab.id ? 'opacity-40' : ''}`}
            onPointerDown={(event) => onPointerDown(event, tab)}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerCancel={endDrag}
            onAuxClick={(event) => {
              if (event.button === 1) void requestCloseTab(tab.id);
            }}
          >
            {/* Painted, not turned by a CSS animation: that gave the window a compositing layer whose first
                frame, as a dropped file's tab appears, took several frames' time. */}
            {busy ? (
              <PaintedSpinner size={14} className="shrink-0" />
            ) : (
              <FileText size={14} className="shrink-0" />
            )}
            <span className="min-w-0 flex-1 truncate">{tab.name}</span>
            {tab.dirty && (
              <span title="Unsaved changes" className="size-1.5 shrink-0 rounded-full bg-accent" />
            )}
            <button
              type="button"
              title="Close tab (Ctrl+W)"
              aria-label="Close tab"
              className="-mr-1 grid size-5 shrink-0 place-items-center rounded text-ink-muted opacity-0 group-hover:opacity-100 hover:bg-surface-3 hover:text-ink focus-visible:opacity-100"
              onClick={(event) => {
                event.stopPropagation();
                void requestCloseTab(tab.id);
              }}
            >
              <X size={13} />
            </button>
          </div>
        );
      })}
      <button
        type="button"
        title="Open a PDF (Ctrl+O)"
        aria-label="Open a PDF"
        className="mb-1 grid size-7 shrink-0 place-items-center rounded-md text-ink-muted hover:bg-surface-1 hover:text-ink"
        onClick={() => void openFileDialog()}
      >
        <Plus size={16} />
      </button>
      {ghost && <TearOffGhost ghost={ghost} />}
    </div>
  );
}
