import { useEffect, useRef, useState, type RefObject } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import { keyName } from '../ui/keys';

interface DragStart {
  x: number;
  y: number;
  scrollLeft: number;
  scrollTop: number;
}

/** Dragging the content with the hand tool, or with any tool while Space is held. */
export function usePanning(viewRef: RefObject<HTMLDivElement | null>, handTool: boolean) {
  const [spaceHeld, setSpaceHeld] = useState(false);
  const [dragging, setDragging] = useState(false);
  const start = useRef<DragStart | null>(null);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (keyName(event) !== ' ') return;
      const focused = document.activeElement;
      const free = focused === null || focused === document.body || focused === viewRef.current;
      if (!free) return;
      event.preventDefault();
      if (!event.repeat) setSpaceHeld(true);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (keyName(event) === ' ') setSpaceHeld(false);
    };
    const onBlur = () => setSpaceHeld(false);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('blur', onBlur);
    };
  }, [viewRef]);

  const active = handTool || spaceHeld;

  return {
    active,
    dragging,
    cursor: dragging ? 'grabbing' : 'grab',
    onPointerDown(event: ReactPointerEvent<HTMLDivElement>) {
      const view = viewRef.current;
      if (event.button !== 0 || !view) return;
      event.preventDefault();
      view.setPointerCapture(event.pointerId);
      start.current = {
        x: event.clientX,
        y: event.clientY,
        scrollLeft: view.scrollLeft,
        scrollTop: view.scrollTop,
      };
      setDragging(true);
    },
    onPointerMove(event: ReactPointerEvent<HTMLDivElement>) {
      const view = viewRef.current;
      const from = start.current;
      if (!view || !from) return;
      view.scrollLeft = from.scrollLeft - (event.clientX - from.x);
      view.scrollTop = from.scrollTop - (event.clientY - from.y);
    },
    onPointerUp(event: ReactPointerEvent<HTMLDivElement>) {
      start.current = null;
      setDragging(false);
      try {
        viewRef.current?.releasePointerCapture(event.pointerId);
      } catch {
        // Already released.
      }
    },
  };
}
