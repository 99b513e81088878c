import { useRef, type PointerEvent } from 'react';
import { useAppStore } from '../stores/appStore';

/** The sidebar's right edge: dragging sets its width, releasing stores it. */
export function WidthHandle() {
  const drag = useRef<{ startX: number; startWidth: number } | null>(null);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { startX: event.clientX, startWidth: useAppStore.getState().sidebarWidth };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const from = drag.current;
    if (from) useAppStore.getState().setSidebarWidth(from.startWidth + event.clientX - from.startX);
  };
  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    drag.current = null;
    if (event.currentTarget.hasPointerCapture(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
    const app = useAppStore.getState();
    app.setSidebarWidth(app.sidebarWidth, true);
  };

  return (
    <div
      title="Drag to resize"
      className="absolute top-0 right-0 bottom-0 z-10 w-1.5 cursor-col-resize hover:bg-accent/60 active:bg-accent"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onLostPointerCapture={onPointerUp}
    />
  );
}
