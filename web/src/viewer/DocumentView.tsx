import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import { useAnnotStore } from '../stores/annotStore';
import { useDocStore, type PageSize } from '../stores/docStore';
import {
  anchorAt,
  anchoredScrollTop,
  clampZoom,
  computeLayout,
  contentWidth,
  currentPageAt,
  effectiveScaleFor,
  pageLeft,
  samePlaces,
  visibleWindow,
  type PageLayout,
  type ScrollAnchor,
  type ViewSize,
} from './layout';
import { PageView } from './PageView';
import { SnapTargets } from './SnapTargets';
import { usePanning } from './usePanning';
import { useMagnifier } from './useMagnifier';

const SCROLL_STORE_MS = 300;
const WHEEL_FACTOR = 1.1;

interface ZoomAnchor extends ScrollAnchor {
  /** Fraction across the content width, held at `x` in the view. */
  relX: number;
  x: number;
}

export interface ZoomAt {
  (clientX: number, clientY: number, scale: number, centre: boolean): void;
}

/** The scrolling view of one tab's document: only the pages near the visible area are mounted. */
export function DocumentView({ tabId }: { tabId: string }) {
  const doc = useDocStore((state) => state.docs[tabId]);
  const tool = useAnnotStore((state) => state.tool);
  const viewRef = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<ViewSize>({ w: 0, h: 0 });
  const [range, setRange] = useState<[number, number]>([0, 4]);
  const anchor = useRef<ZoomAnchor | null>(null);
  // The layout and scroll position last applied, to keep the reader's place
  // when the real page sizes replace the first page's size given to every page.
  const applied = useRef<{
    layout: PageLayout;
    sizes: readonly PageSize[] | undefined;
    scrollTop: number;
  } | null>(null);
  const restored = useRef(false);
  const handledNonce = useRef<number | null>(null);
  const storeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const pageSizes = doc?.pageSizes;
  const zoomMode = doc?.zoomMode ?? 'fitPage';
  const customScale = doc?.customScale ?? 1;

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
  const width = contentWidth(layout, size.w);

  useEffect(() => {
    const stored = useDocStore.getState().docs[tabId]?.effectiveScale;
    if (stored !== undefined && Math.abs(stored - scale) > 0.001) {
      useDocStore.getState().patchDoc(tabId, { effectiveScale: scale });
    }
  }, [tabId, scale]);

  useLayoutEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const measure = () => setSize({ w: view.clientWidth, h: view.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(view);
    return () => observer.disconnect();
  }, []);

  useEffect(
    () => () => {
      if (storeTimer.current !== null) clearTimeout(storeTimer.current);
    },
    [],
  );

  const track = useCallback(() => {
    const view = viewRef.current;
    if (!view) return;
    applied.current = { layout, sizes: pageSizes, scrollTop: view.scrollTop };
    const next = visibleWindow(layout, view.scrollTop, view.clientHeight);
    setRange((old) => (old[0] === next[0] && old[1] === next[1] ? old : next));
    const page = currentPageAt(layout, view.scrollTop, view.clientHeight);
    const docs = useDocStore.getState();
    if (docs.docs[tabId] && docs.docs[tabId].currentPage !== page)
      docs.patchDoc(tabId, { currentPage: page });
  }, [layout, pageSizes, tabId]);

  const onScroll = useCallback(() => {
    track();
    if (storeTimer.current !== null) return;
    storeTimer.current = setTimeout(() => {
      storeTimer.current = null;
      const view = viewRef.current;
      if (view) useDocStore.getState().patchDoc(tabId, { scrollTop: view.scrollTop });
    }, SCROLL_STORE_MS);
  }, [track, tabId]);

  const settled = size.w > 0 && doc !== undefined;
  const request = doc?.scrollRequest ?? null;

  // After each layout and before it is painted: the restored position, then a
  // zoom anchor, then a scroll request.
  useLayoutEffect(() => {
    const view = viewRef.current;
    if (!view || !settled) return;
    if (!restored.current) {
      restored.current = true;
      view.scrollTop = useDocStore.getState().docs[tabId]?.scrollTop ?? 0;
    }
    // New page sizes (the real ones arriving, or a page edit) keep the point
    // on the current page's line where it was, so nothing jumps under the reader.
    const before = applied.current;
    if (
      !anchor.current &&
      before &&
      before.sizes !== pageSizes &&
      !samePlaces(before.layout, layout)
    ) {
      const y = 0.4 * view.clientHeight;
      anchor.current = {
        ...anchorAt(before.layout, before.scrollTop + y, y),
        relX: view.scrollLeft / Math.max(1, contentWidth(before.layout, view.clientWidth)),
        x: 0,
      };
    }
    const pending = anchor.current;
    if (pending) {
      anchor.current = null;
      view.scrollTop = anchoredScrollTop(layout, pending);
      view.scrollLeft = pending.relX * contentWidth(layout, view.clientWidth) - pending.x;
    }
    if (request && request.nonce !== handledNonce.current) {
      handledNonce.current = request.nonce;
      view.scrollTop = layout.targets[Math.max(1, request.page) - 1] ?? 0;
    }
    track();
  }, [layout, pageSizes, settled, request, tabId, track]);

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
      anchor.current = {
        ...anchorAt(layout, view.scrollTop + y, centre ? view.clientHeight / 2 : y),
        relX: (view.scrollLeft + x) / Math.max(1, contentWidth(layout, view.clientWidth)),
        x: centre ? view.clientWidth / 2 : x,
      };
      useDocStore.getState().setZoom(tabId, 'custom', next);
    },
    [layout, tabId],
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
  }, [tabId, zoomAt]);

  const panning = usePanning(viewRef, tool === 'hand');
  const magnifier = useMagnifier(viewRef, tool === 'magnify', tabId, zoomAt);

  if (!doc) return null;

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (panning.active) panning.onPointerDown(event);
    else if (magnifier.active) magnifier.onPointerDown(event);
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (panning.dragging) panning.onPointerMove(event);
    else magnifier.onPointerMove(event);
  };
  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (panning.dragging) panning.onPointerUp(event);
    else magnifier.onPointerUp(event);
  };

  const snapping = layout.snap && !magnifier.active && !panning.active;
  const cursor = panning.active ? panning.cursor : magnifier.active ? magnifier.cursor : undefined;
  const pages = [];
  for (let i = range[0]; i <= Math.min(range[1], layout.tops.length - 1); i++) {
    pages.push(
      <PageView
        key={i}
        tabId={tabId}
        pageNumber={i + 1}
        scale={scale}
        cssWidth={layout.widths[i]!}
        cssHeight={layout.heights[i]!}
        top={layout.tops[i]!}
        left={pageLeft(layout.widths[i]!, width)}
        version={doc.version}
      />,
    );
  }

  return (
    <div
      ref={viewRef}
      tabIndex={0}
      data-document-view={tabId}
      className="relative h-full w-full overflow-auto bg-surface-0 outline-none"
      style={{ scrollSnapType: snapping ? 'y mandatory' : undefined, cursor }}
      onScroll={onScroll}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
    >
      <div className="relative" style={{ height: layout.totalHeight, width }}>
        <SnapTargets layout={layout} />
        {pages}
      </div>
      {magnifier.marquee}
    </div>
  );
}
