import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type RefObject } from 'react';
import { useDocStore } from '../stores/docStore';
import {
  clampZoom,
  computeLayout,
  contentWidth,
  effectiveScaleFor,
  type PageLayout,
  type ViewSize,
} from './layout';
import { placeAt, type PlaceAnchor } from './useScrollAnchoring';

const WHEEL_FACTOR = 1.1;

export interface ZoomAt {
  (clientX: number, clientY: number, scale: number, centre: boolean): void;
}

/** The view's inner size, followed as the window or the pane is resized. */
export function useViewSize(viewRef: RefObject<HTMLDivElement | null>): ViewSize {
  const [size, setSize] = useState<ViewSize>({ w: 0, h: 0 });
  const measure = useCallback(() => {
    const view = viewRef.current;
    if (!view) return;
    const w = view.clientWidth;
    const h = view.clientHeight;
    setSize((old) => (old.w === w && old.h === h ? old : { w, h }));
  }, [viewRef]);
  useLayoutEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(view);
    window.addEventListener('resize', measure);
    return () => {
      observer.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [viewRef, measure]);
  // The web view does not always report a pane halved by a split to the
  // observer; the pane renders the view again then, so each render measures.
  useLayoutEffect(measure);
  return size;
}

/** The scale the tab's zoom mode gives in a view of `size`, and the page layout at that scale. */
export function usePageLayout(tabId: string, size: ViewSize) {
  const pageSizes = useDocStore((state) => state.docs[tabId]?.pageSizes);
  const zoomMode = useDocStore((state) => state.docs[tabId]?.zoomMode ?? 'fitPage');
  const customScale = useDocStore((state) => state.docs[tabId]?.customScale ?? 1);

  // The current page is read at refit time only: moving to another page does not refit.
  const scale = useMemo(() => {
    if (!pageSizes) return 1;
    const current = useDocStore.getState().docs[tabId]?.currentPage ?? 1;
    return effectiveScaleFor(zoomMode, customScale, pageSizes, current, size);
  }, [tabId, pageSizes, zoomMode, customScale, size]);

  const layout = useMemo(
    () => computeLayout(pageSizes ?? [], scale, zoomMode === 'fitPage', size.h),
    [pageSizes, scale, zoomMode, size.h],
  );

  useEffect(() => {
    const stored = useDocStore.getState().docs[tabId]?.effectiveScale;
    if (stored !== undefined && Math.abs(stored - scale) > 0.001) {
      useDocStore.getState().patchDoc(tabId, { effectiveScale: scale });
    }
  }, [tabId, scale]);

  return { scale, layout, width: contentWidth(layout, size.w) };
}

/**
 * Zooming to a scale about a point of the view (or its centre), keeping the
 * content under that point in place; Ctrl+wheel zooms about the pointer.
 */
export function useZoomAt(
  viewRef: RefObject<HTMLDivElement | null>,
  tabId: string,
  layout: PageLayout,
  holdPlace: (anchor: PlaceAnchor) => void,
): ZoomAt {
  const zoomAt: ZoomAt = useCallback(
    (clientX, clientY, requested, centre) => {
      const view = viewRef.current;
      const current = useDocStore.getState().docs[tabId];
      if (!view || !current) return;
      const next = clampZoom(requested);
      if (Math.abs(next - current.effectiveScale) < 0.0001) return;
      const box = view.getBoundingClientRect();
      const x = clientX - box.left;
      const y = clientY - box.top;
      const centreOfView = { x: view.clientWidth / 2, y: view.clientHeight / 2 };
      holdPlace(
        placeAt(
          layout,
          view.clientWidth,
          { top: view.scrollTop, left: view.scrollLeft },
          { x, y },
          centre ? centreOfView : { x, y },
        ),
      );
      useDocStore.getState().setZoom(tabId, 'custom', next);
    },
    [viewRef, layout, tabId, holdPlace],
  );

  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      const current = useDocStore.getState().docs[tabId]?.effectiveScale ?? 1;
      const next = event.deltaY < 0 ? current * WHEEL_FACTOR : current / WHEEL_FACTOR;
      zoomAt(event.clientX, event.clientY, next, false);
    };
    view.addEventListener('wheel', onWheel, { passive: false });
    return () => view.removeEventListener('wheel', onWheel);
  }, [viewRef, tabId, zoomAt]);

  return zoomAt;
}
