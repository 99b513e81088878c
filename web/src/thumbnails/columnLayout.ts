// Where each thumbnail sits in the column, so that only those near the
// visible part are mounted while the scroll height stays true.

/** Space of an item around its picture: padding, caption line and the gap below. */
export const ITEM_CHROME = 30;
export const ITEM_GAP = 6;
export const COLUMN_PADDING = 8;

export interface ColumnLayout {
  tops: number[];
  heights: number[];
  total: number;
}

export function columnLayout(aspects: readonly number[], width: number): ColumnLayout {
  const tops: number[] = [];
  const heights: number[] = [];
  let y = COLUMN_PADDING;
  for (const aspect of aspects) {
    const height = Math.round(width * aspect) + ITEM_CHROME;
    tops.push(y);
    heights.push(height);
    y += height + ITEM_GAP;
  }
  return { tops, heights, total: y - (aspects.length > 0 ? ITEM_GAP : 0) + COLUMN_PADDING };
}

/** The first and last index of the items within `margin` of the visible part; [0, -1] for none. */
export function nearWindow(
  { tops, heights }: ColumnLayout,
  scrollTop: number,
  clientHeight: number,
  margin: number,
): [number, number] {
  const from = scrollTop - margin;
  const to = scrollTop + clientHeight + margin;
  let first = 0;
  let high = tops.length;
  // The first item whose bottom is below `from`.
  while (first < high) {
    const mid = (first + high) >> 1;
    if (tops[mid]! + heights[mid]! < from) first = mid + 1;
    else high = mid;
  }
  let last = first - 1;
  while (last + 1 < tops.length && tops[last + 1]! <= to) last++;
  return [first, last];
}

/** The scroll position that brings item `i` fully into view with the least movement. */
export function scrollToShow(
  { tops, heights }: ColumnLayout,
  i: number,
  scrollTop: number,
  clientHeight: number,
): number {
  const top = tops[i];
  const height = heights[i];
  if (top === undefined || height === undefined) return scrollTop;
  if (top < scrollTop) return top;
  if (top + height > scrollTop + clientHeight) return Math.min(top, top + height - clientHeight);
  return scrollTop;
}
