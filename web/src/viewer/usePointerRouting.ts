import type { PointerEvent as ReactPointerEvent, ReactNode, RefObject } from 'react';
import { POINTER_ROUTES, type ToolId } from '../markup';
import { useMagnifier } from './useMagnifier';
import { usePanning } from './usePanning';
import type { ZoomAt } from './useZoom';

type PointerHandler = (event: ReactPointerEvent<HTMLDivElement>) => void;

/**
 * The view's own pointer gestures, by the tool's route (a held Space pans with
 * any tool): panning, the magnifier, or none, leaving the pointer to the pages.
 */
export function usePointerRouting(
  viewRef: RefObject<HTMLDivElement | null>,
  tool: ToolId,
  tabId: string,
  zoomAt: ZoomAt,
): {
  onPointerDown: PointerHandler;
  onPointerMove: PointerHandler;
  onPointerUp: PointerHandler;
  cursor: string | undefined;
  /** Whether pages may snap into place while scrolling: not while a view gesture owns the pointer. */
  free: boolean;
  overlay: ReactNode;
} {
  const route = POINTER_ROUTES[tool];
  const panning = usePanning(viewRef, route === 'pan');
  const magnifier = useMagnifier(viewRef, route === 'magnify', tabId, zoomAt);
  return {
    onPointerDown(event) {
      if (panning.active) panning.onPointerDown(event);
      else if (magnifier.active) magnifier.onPointerDown(event);
    },
    onPointerMove(event) {
      if (panning.dragging) panning.onPointerMove(event);
      else magnifier.onPointerMove(event);
    },
    onPointerUp(event) {
      if (panning.dragging) panning.onPointerUp(event);
      else magnifier.onPointerUp(event);
    },
    cursor: panning.active ? panning.cursor : magnifier.active ? magnifier.cursor : undefined,
    free: !magnifier.active && !panning.active,
    overlay: magnifier.marquee,
  };
}
