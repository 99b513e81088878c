// The document view's arithmetic: the scale a zoom mode gives, where each page
// sits, which pages are mounted and which one is current. Pure, so the view
// component only measures and applies.

import type { PageSize, ZoomMode } from '../stores/docStore';

export const PAGE_GAP = 16;
export const VIEW_MARGIN = 24;
export const FIT_PAGE_MARGIN = 12;
export const OVERSCAN = 2;
export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 4;

const LETTER: PageSize = { width: 612, height: 792 };

export interface ViewSize {
  w: number;
  h: number;
}

export function clampZoom(scale: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, scale));
}

// The fit modes go below the zoom floor, which holds for zooming by hand: a large sheet in a narrow pane is shown
// whole, title block and all. A tiny floor keeps a collapsed pane from asking for a zero scale.
const FIT_MIN = 0.01;

/** The scale the zoom mode asks for in a view of this size; 1 while the width is unknown. */
export function effectiveScaleFor(
  mode: ZoomMode,
  customScale: number,
  pageSizes: readonly PageSize[],
  currentPage: number,
  view: ViewSize,
): number {
  if (view.w === 0) return 1;
  const reference = pageSizes[currentPage - 1] ?? pageSizes[0] ?? LETTER;
  const usableWidth = view.w - 2 * VIEW_MARGIN;
  let scale: number;
  if (mode === 'fitWidth') {
    const widest = pageSizes.reduce((max, size) => Math.max(max, size.width), 0) || LETTER.width;
    scale = usableWidth / widest;
  } else if (mode === 'fitPage') {
    scale = Math.min(
      usableWidth / reference.width,
      (view.h - 2 * FIT_PAGE_MARGIN) / reference.height,
    );
  } else {
    return clampZoom(customScale);
  }
  return Math.min(ZOOM_MAX, Math.max(FIT_MIN, scale));
}

export interface PageLayout {
  tops: number[];
  heights: number[];
  widths: number[];
  /** The scroll position a request for page i + 1 sets. */
  targets: number[];
  maxW: number;
  totalHeight: number;
  /** Fit-page layout: each page a scroll-snap target in a slot of its own. */
  snap: boolean;
}

export function computeLayout(
  pageSizes: readonly PageSize[],
  scale: number,
  fitPage: boolean,
  viewHeight: number,
): PageLayout {
  const widths = pageSizes.map((size) => size.width * scale);
  const heights = pageSizes.map((size) => size.height * scale);
  const tops: number[] = [];
  const targets: number[] = [];
  const snap = fitPage && viewHeight > 0;
  let y = snap ? 0 : VIEW_MARGIN;
  for (const height of heights) {
    if (snap) {
      const slot = Math.max(viewHeight, height);
      tops.push(y + (slot - height) / 2);
      targets.push(y);
      y += slot;
    } else {
      tops.push(y);
      targets.push(Math.max(0, y - 8));
      y += height + PAGE_GAP;
    }
  }
  const last = heights.length - 1;
  const totalHeight = snap
    ? y
    : last < 0
      ? 2 * VIEW_MARGIN
      : tops[last]! + heights[last]! + VIEW_MARGIN;
  return {
    tops,
    heights,
    widths,
    targets,
    maxW: widths.reduce((max, w) => Math.max(max, w), 0),
    totalHeight,
    snap,
  };
}

export function contentWidth(layout: PageLayout, viewWidth: number): number {
  return Math.max(layout.maxW + 2 * VIEW_MARGIN, viewWidth);
}

export function pageLeft(pageWidth: number, width: number): number {
  return Math.max(VIEW_MARGIN, (width - pageWidth) / 2);
}

/** The indices of the first and last page in view; [0, -1] when there are none. */
export function visiblePages(
  layout: PageLayout,
  scrollTop: number,
  clientHeight: number,
): [number, number] {
  const count = layout.tops.length;
  if (count === 0) return [0, -1];
  let first = layout.tops.findIndex((top, i) => top + layout.heights[i]! >= scrollTop);
  if (first < 0) first = count - 1;
  const bottom = scrollTop + clientHeight;
  let last = first;
  while (last + 1 < count && layout.tops[last + 1]! < bottom) last++;
  return [first, last];
}

/** The indices of the pages to mount: those in view, the next one and `OVERSCAN` more on each side. */
export function visibleWindow(
  layout: PageLayout,
  scrollTop: number,
  clientHeight: number,
): [number, number] {
  const [first, last] = visiblePages(layout, scrollTop, clientHeight);
  return [Math.max(0, first - OVERSCAN), Math.min(layout.tops.length - 1, last + 1 + OVERSCAN)];
}

/** The last page whose top lies at or above `y` in the content, as an index; 0 when none. */
export function pageIndexAt(layout: PageLayout, y: number): number {
  let index = 0;
  for (let i = 0; i < layout.tops.length; i++) {
    if (layout.tops[i]! <= y) index = i;
    else break;
  }
  return index;
}

/** A point of a page held at a line of the view while the layout changes under it. */
export interface ScrollAnchor {
  /** Page index. */
  page: number;
  /** Fraction of the way down that page. */
  rel: number;
  /** The line of the view, CSS pixels from its top edge. */
  y: number;
}

/** The anchor for the content point `contentY`, seen at `viewY` in the view. */
export function anchorAt(layout: PageLayout, contentY: number, viewY: number): ScrollAnchor {
  const page = pageIndexAt(layout, contentY);
  return {
    page,
    rel: (contentY - (layout.tops[page] ?? 0)) / Math.max(1, layout.heights[page] ?? 0),
    y: viewY,
  };
}

/** The scroll position that puts the anchor's point back on its line of the view. */
export function anchoredScrollTop(layout: PageLayout, anchor: ScrollAnchor): number {
  return (
    (layout.tops[anchor.page] ?? 0) + anchor.rel * (layout.heights[anchor.page] ?? 0) - anchor.y
  );
}

/** A point across a page held at a column of the view while the layout changes under it. */
export interface ColumnAnchor {
  /** Page index. */
  page: number;
  /** Fraction of the way across that page; below 0 or above 1 beside it. */
  relX: number;
  /** The column of the view, CSS pixels from its left edge. */
  x: number;
}

function pageLeftIn(layout: PageLayout, page: number, viewWidth: number): number {
  return pageLeft(layout.widths[page] ?? 0, contentWidth(layout, viewWidth));
}

/** The anchor for the content point `contentX` across page `page`, seen at `viewX` in the view. */
export function columnAnchorAt(
  layout: PageLayout,
  viewWidth: number,
  page: number,
  contentX: number,
  viewX: number,
): ColumnAnchor {
  const left = pageLeftIn(layout, page, viewWidth);
  return { page, relX: (contentX - left) / Math.max(1, layout.widths[page] ?? 0), x: viewX };
}

/** The scroll position that puts the anchor's point back on its column of the view. */
export function anchoredScrollLeft(
  layout: PageLayout,
  viewWidth: number,
  anchor: ColumnAnchor,
): number {
  const left = pageLeftIn(layout, anchor.page, viewWidth);
  return left + anchor.relX * (layout.widths[anchor.page] ?? 0) - anchor.x;
}

/** True when both layouts put every page at the same place and size. */
export function samePlaces(a: PageLayout, b: PageLayout): boolean {
  return (
    a.tops.length === b.tops.length &&
    a.maxW === b.maxW &&
    a.tops.every(
      (top, i) => top === b.tops[i] && a.heights[i] === b.heights[i] && a.widths[i] === b.widths[i],
    )
  );
}

/** The page the reader is on: the page at the line 40 % down the view, from 1. */
export function currentPageAt(layout: PageLayout, scrollTop: number, clientHeight: number): number {
  return pageIndexAt(layout, scrollTop + 0.4 * clientHeight) + 1;
}

/**
 * Device pixels per CSS pixel for a page canvas: the screen's ratio, but never
 * more than 3, 8192 pixels a side or 48 million pixels in all.
 */
export function backingRatio(
  devicePixelRatio: number,
  viewportWidth: number,
  viewportHeight: number,
): number {
  return Math.min(
    devicePixelRatio || 1,
    3,
    8192 / viewportWidth,
    8192 / viewportHeight,
    Math.sqrt(48_000_000 / (viewportWidth * viewportHeight)),
  );
}
