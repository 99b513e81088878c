import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { useDocStore, type PageSize } from '../stores/docStore';
import {
  anchorAt,
  anchoredScrollTop,
  contentWidth,
  currentPageAt,
  samePlaces,
  visiblePages,
  visibleWindow,
  type PageLayout,
  type ScrollAnchor,
} from './layout';
import { forgetView, showPages } from './renderQueue';

const SCROLL_STORE_MS = 300;

/** A point of the content held at a point of the view across a new layout. */
export interface PlaceAnchor extends ScrollAnchor {
  /** Fraction across the content width, held at `x` in the view. */
  relX: number;
  x: number;
}

/**
 * The view's scroll position across layouts: the stored position on the first
 * layout, the reader's place across zooms and new page sizes, scroll requests,
 * and the mounted page window and current page while scrolling.
 */
export function useScrollAnchoring(
  viewRef: RefObject<HTMLDivElement | null>,
  tabId: string,
  layout: PageLayout,
  settled: boolean,
) {
  const pageSizes = useDocStore((state) => state.docs[tabId]?.pageSizes);
  const request = useDocStore((state) => state.docs[tabId]?.scrollRequest ?? null);
  const [range, setRange] = useState<[number, number]>([0, 4]);
  const anchor = useRef<PlaceAnchor | null>(null);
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

  useEffect(
    () => () => {
      if (storeTimer.current !== null) clearTimeout(storeTimer.current);
      forgetView(tabId);
    },
    [tabId],
  );

  const track = useCallback(() => {
    const view = viewRef.current;
    if (!view) return;
    applied.current = { layout, sizes: pageSizes, scrollTop: view.scrollTop };
    const next = visibleWindow(layout, view.scrollTop, view.clientHeight);
    setRange((old) => (old[0] === next[0] && old[1] === next[1] ? old : next));
    // The queue hears of the move at once, before the pages left behind unmount.
    const [first, last] = visiblePages(layout, view.scrollTop, view.clientHeight);
    showPages(tabId, first + 1, last + 1);
    const page = currentPageAt(layout, view.scrollTop, view.clientHeight);
    const docs = useDocStore.getState();
    if (docs.docs[tabId] && docs.docs[tabId].currentPage !== page)
      docs.patchDoc(tabId, { currentPage: page });
  }, [viewRef, layout, pageSizes, tabId]);

  const onScroll = useCallback(() => {
    track();
    if (storeTimer.current !== null) return;
    storeTimer.current = setTimeout(() => {
      storeTimer.current = null;
      const view = viewRef.current;
      if (view) useDocStore.getState().patchDoc(tabId, { scrollTop: view.scrollTop });
    }, SCROLL_STORE_MS);
  }, [viewRef, track, tabId]);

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
  }, [viewRef, layout, pageSizes, settled, request, tabId, track]);

  /** Keeps `place` where it is in the view when the next layout is applied. */
  const holdPlace = useCallback((place: PlaceAnchor) => {
    anchor.current = place;
  }, []);

  return { range, onScroll, holdPlace };
}
