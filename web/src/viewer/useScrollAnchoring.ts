import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { useDocStore } from '../stores/docStore';
import {
  anchorAt,
  anchoredScrollLeft,
  anchoredScrollTop,
  columnAnchorAt,
  currentPageAt,
  samePlaces,
  visiblePages,
  visibleWindow,
  type ColumnAnchor,
  type PageLayout,
  type ScrollAnchor,
} from './layout';
import { forgetView, showPages } from './renderQueue';

const SCROLL_STORE_MS = 300;

/** A point of a page held at a point of the view across a new layout. */
export type PlaceAnchor = ScrollAnchor & ColumnAnchor;

/** The place of the content seen at (x, y) of the view, to hold there across a new layout. */
export function placeAt(
  layout: PageLayout,
  viewWidth: number,
  scroll: { top: number; left: number },
  at: { x: number; y: number },
  heldAt: { x: number; y: number } = at,
): PlaceAnchor {
  const vertical = anchorAt(layout, scroll.top + at.y, heldAt.y);
  return {
    ...vertical,
    ...columnAnchorAt(layout, viewWidth, vertical.page, scroll.left + at.x, heldAt.x),
  };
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
  const request = useDocStore((state) => state.docs[tabId]?.scrollRequest ?? null);
  const [range, setRange] = useState<[number, number]>([0, 4]);
  const anchor = useRef<PlaceAnchor | null>(null);
  // The layout and scroll position last applied, to keep the reader's place
  // when the layout changes under it.
  const applied = useRef<{
    layout: PageLayout;
    scrollTop: number;
    scrollLeft: number;
    viewWidth: number;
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
    applied.current = {
      layout,
      scrollTop: view.scrollTop,
      scrollLeft: view.scrollLeft,
      viewWidth: view.clientWidth,
    };
    const next = visibleWindow(layout, view.scrollTop, view.clientHeight);
    setRange((old) => (old[0] === next[0] && old[1] === next[1] ? old : next));
    // The queue hears of the move at once, before the pages left behind unmount.
    showPages(tabId, () => {
      const [first, last] = visiblePages(layout, view.scrollTop, view.clientHeight);
      return [first + 1, last + 1];
    });
    const page = currentPageAt(layout, view.scrollTop, view.clientHeight);
    const docs = useDocStore.getState();
    if (docs.docs[tabId] && docs.docs[tabId].currentPage !== page)
      docs.patchDoc(tabId, { currentPage: page });
  }, [viewRef, layout, tabId]);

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
      // Across, the page in view is centred: a column widened by larger sheets
      // would otherwise show its empty left part beside a narrow page.
      const page = currentPageAt(layout, view.scrollTop, view.clientHeight) - 1;
      view.scrollLeft = anchoredScrollLeft(layout, view.clientWidth, {
        page,
        relX: 0.5,
        x: view.clientWidth / 2,
      });
    }
    // Any other new layout (a zoom from the keys or the zoom control, new page
    // sizes, a refit) keeps the point at the middle of the view where it was,
    // so nothing jumps under the reader.
    const before = applied.current;
    if (!anchor.current && before && !samePlaces(before.layout, layout)) {
      const middle = { x: before.viewWidth / 2, y: view.clientHeight / 2 };
      anchor.current = placeAt(
        before.layout,
        before.viewWidth,
        { top: before.scrollTop, left: before.scrollLeft },
        middle,
        { x: view.clientWidth / 2, y: view.clientHeight / 2 },
      );
    }
    const pending = anchor.current;
    if (pending) {
      anchor.current = null;
      view.scrollTop = anchoredScrollTop(layout, pending);
      view.scrollLeft = anchoredScrollLeft(layout, view.clientWidth, pending);
    }
    if (request && request.nonce !== handledNonce.current) {
      handledNonce.current = request.nonce;
      view.scrollTop = layout.targets[Math.max(1, request.page) - 1] ?? 0;
    }
    track();
  }, [viewRef, layout, settled, request, tabId, track]);

  /** Keeps `place` where it is in the view when the next layout is applied. */
  const holdPlace = useCallback((place: PlaceAnchor) => {
    anchor.current = place;
  }, []);

  return { range, onScroll, holdPlace };
}
