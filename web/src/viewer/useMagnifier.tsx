import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import { useDocStore } from '../stores/docStore';
import type { ZoomAt } from './useZoom';

const SHOW_AFTER = 3;
const BOX_AFTER = 12;
const CLICK_FACTOR = 1.4;

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

function boxOf(a: { x: number; y: number }, b: { x: number; y: number }): Box {
  return {
    x: Math.min(a.x, b.x),
    y: Math.min(a.y, b.y),
    w: Math.abs(a.x - b.x),
    h: Math.abs(a.y - b.y),
  };
}

/** The magnifier tool: drag a box to zoom to it, click to zoom in, Ctrl+click to zoom out. */
export function useMagnifier(
  viewRef: RefObject<HTMLDivElement | null>,
  active: boolean,
  tabId: string,
  zoomAt: ZoomAt,
) {
  const [ctrlHeld, setCtrlHeld] = useState(false);
  const [box, setBox] = useState<Box | null>(null);
  const start = useRef<{ x: number; y: number } | null>(null);

  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => setCtrlHeld(event.ctrlKey);
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKey);
      setCtrlHeld(false);
    };
  }, [active]);

  const marquee: ReactNode =
    box && box.w > SHOW_AFTER && box.h > SHOW_AFTER ? (
      <div
        className="pointer-events-none fixed z-50 border-2 border-accent bg-accent/10"
        style={{ left: box.x, top: box.y, width: box.w, height: box.h }}
      />
    ) : null;

  return {
    active,
    cursor: ctrlHeld ? 'zoom-out' : 'zoom-in',
    marquee,
    onPointerDown(event: ReactPointerEvent<HTMLDivElement>) {
      if (event.button !== 0) return;
      viewRef.current?.setPointerCapture(event.pointerId);
      start.current = { x: event.clientX, y: event.clientY };
      setBox({ x: event.clientX, y: event.clientY, w: 0, h: 0 });
    },
    onPointerMove(event: ReactPointerEvent<HTMLDivElement>) {
      if (start.current) setBox(boxOf(start.current, { x: event.clientX, y: event.clientY }));
    },
    onPointerUp(event: ReactPointerEvent<HTMLDivElement>) {
      const from = start.current;
      const view = viewRef.current;
      start.current = null;
      setBox(null);
      if (!from || !view) return;
      try {
        view.releasePointerCapture(event.pointerId);
      } catch {
        // Already released.
      }
      const scale = useDocStore.getState().docs[tabId]?.effectiveScale ?? 1;
      const dragged = boxOf(from, { x: event.clientX, y: event.clientY });
      if (dragged.w > BOX_AFTER && dragged.h > BOX_AFTER) {
        const factor = Math.min(view.clientWidth / dragged.w, view.clientHeight / dragged.h);
        zoomAt(dragged.x + dragged.w / 2, dragged.y + dragged.h / 2, scale * factor, true);
      } else {
        zoomAt(
          event.clientX,
          event.clientY,
          event.ctrlKey ? scale / CLICK_FACTOR : scale * CLICK_FACTOR,
          false,
        );
      }
    },
  };
}
