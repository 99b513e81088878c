import { describe, expect, it } from 'vitest';
import {
  anchorAt,
  anchoredScrollLeft,
  anchoredScrollTop,
  columnAnchorAt,
  contentWidth,
  pageLeft,
  backingRatio,
  computeLayout,
  currentPageAt,
  effectiveScaleFor,
  visiblePages,
  visibleWindow,
} from './layout';

const letter = { width: 612, height: 792 };
const landscape = { width: 1224, height: 792 };

describe('effectiveScaleFor', () => {
  it('fits the page by the tighter side, the width by the widest page', () => {
    const view = { w: 1048, h: 1800 };
    expect(effectiveScaleFor('fitPage', 1, [letter, landscape], 2, view)).toBeCloseTo(1000 / 1224);
    expect(effectiveScaleFor('fitPage', 1, [letter], 1, { w: 1048, h: 816 })).toBeCloseTo(1);
    expect(effectiveScaleFor('fitWidth', 1, [letter, landscape], 1, view)).toBeCloseTo(1000 / 1224);
  });

  it('clamps to the zoom range and answers 1 before the view is measured', () => {
    expect(effectiveScaleFor('custom', 9, [letter], 1, { w: 800, h: 600 })).toBe(4);
    expect(effectiveScaleFor('custom', 0.1, [letter], 1, { w: 800, h: 600 })).toBe(0.25);
    expect(effectiveScaleFor('fitPage', 1, [letter], 1, { w: 0, h: 0 })).toBe(1);
  });

  it('fits a large sheet in a narrow pane below the floor of zooming by hand', () => {
    const archD = { width: 2592, height: 1728 };
    const pane = { w: 500, h: 800 };
    expect(effectiveScaleFor('fitPage', 1, [archD], 1, pane)).toBeCloseTo(452 / 2592);
    expect(effectiveScaleFor('fitWidth', 1, [archD], 1, pane)).toBeCloseTo(452 / 2592);
    expect(effectiveScaleFor('fitWidth', 1, [archD], 1, { w: 30, h: 800 })).toBeGreaterThan(0);
  });
});

describe('computeLayout', () => {
  it('stacks pages with margins and gaps in continuous layout', () => {
    const layout = computeLayout([letter, letter], 1, false, 900);
    expect(layout.tops).toEqual([24, 24 + 792 + 16]);
    expect(layout.targets).toEqual([16, 24 + 792 + 16 - 8]);
    expect(layout.totalHeight).toBe(24 + 792 + 16 + 792 + 24);
    expect(layout.snap).toBe(false);
  });

  it('centres each page in a slot at least one view high in fit-page layout', () => {
    const layout = computeLayout([letter, { width: 612, height: 1200 }], 1, true, 1000);
    expect(layout.tops).toEqual([104, 1000]);
    expect(layout.targets).toEqual([0, 1000]);
    expect(layout.totalHeight).toBe(2200);
    expect(layout.snap).toBe(true);
  });
});

describe('visibleWindow and currentPageAt', () => {
  it('mounts two pages beyond the pages in view on each side', () => {
    const page = { width: 612, height: 1000 };
    const layout = computeLayout(new Array(200).fill(page), 1, true, 1000);
    // Page 100 alone fills the view.
    expect(visibleWindow(layout, 99 * 1000 + 1, 998)).toEqual([97, 102]);
    expect(visibleWindow(layout, 0, 1000)).toEqual([0, 3]);
    // In view only: one page, or the two a scroll position straddles.
    expect(visiblePages(layout, 99 * 1000 + 1, 998)).toEqual([99, 99]);
    expect(visiblePages(layout, 99 * 1000 + 500, 1000)).toEqual([99, 100]);
    expect(currentPageAt(layout, 99 * 1000, 1000)).toBe(100);
    expect(currentPageAt(layout, 99 * 1000 - 500, 1000)).toBe(99);
  });
});

describe('anchorAt and anchoredScrollTop', () => {
  // Every page first gets page 1's size; the real sizes of the pages above the
  // reader then move the page they are on.
  const first = new Array<typeof letter>(10).fill(letter);
  const archD = { width: 2592, height: 1728 };
  const real = first.map((size, i) => (i < 5 ? archD : size));

  it.each([
    ['continuous', false],
    ['fit-page', true],
  ])('keeps the reader on the same point of page 8 in %s layout', (_, fitPage) => {
    const before = computeLayout(first, 0.5, fitPage, 800);
    const after = computeLayout(real, 0.5, fitPage, 800);
    const scrollTop = before.targets[7]! + 30;
    const anchor = anchorAt(before, scrollTop + 320, 320);
    expect(anchor.page).toBe(7);
    const moved = anchoredScrollTop(after, anchor);
    expect(moved).not.toBeCloseTo(scrollTop);
    expect(currentPageAt(after, moved, 800)).toBe(8);
    expect(moved + 320 - after.tops[7]!).toBeCloseTo(scrollTop + 320 - before.tops[7]!);
  });
});

describe('columnAnchorAt and anchoredScrollLeft', () => {
  const archE = { width: 2592, height: 3456 };
  // Where page `i` shows across a view `w` wide scrolled to `scrollLeft`.
  const shownAt = (layout: ReturnType<typeof computeLayout>, w: number, i: number, scrollLeft: number) => {
    const left = pageLeft(layout.widths[i]!, contentWidth(layout, w)) - scrollLeft;
    return [left, left + layout.widths[i]!];
  };

  it('keeps a Letter cover where it was when wider sheets after it widen the column', () => {
    const w = 1000;
    const before = computeLayout([letter, letter, letter], 0.9, true, 700);
    const after = computeLayout([letter, archE, archE], 0.9, true, 700);
    const anchor = columnAnchorAt(before, w, 0, w / 2, w / 2);
    const scrollLeft = anchoredScrollLeft(after, w, anchor);
    expect(scrollLeft).toBeGreaterThan(0);
    const [left, right] = shownAt(after, w, 0, scrollLeft);
    const [wasLeft, wasRight] = shownAt(before, w, 0, 0);
    expect(left).toBeCloseTo(wasLeft!);
    expect(right).toBeCloseTo(wasRight!);
  });

  it('keeps the point under the pointer on a page wider than the view', () => {
    const w = 800;
    const sheet = { width: 1224, height: 792 };
    const before = computeLayout([sheet], 1, false, 600);
    const anchor = columnAnchorAt(before, w, 0, 300 + 650, 650);
    const after = computeLayout([sheet], 2, false, 600);
    const scrollLeft = anchoredScrollLeft(after, w, anchor);
    const [left] = shownAt(after, w, 0, scrollLeft);
    // The point 926 pt across the page (950 − 24 at scale 1) is still at column 650.
    expect(left! + 926 * 2).toBeCloseTo(650);
  });
});

describe('backingRatio', () => {
  it.each([
    [1.5, 612, 792, 1.5],
    [4, 612, 792, 3],
    // A 36 × 48 inch sheet at zoom 4 stays within 48 million pixels.
    [1, 10368, 13824, Math.sqrt(48_000_000 / (10368 * 13824))],
  ])('ratio %d on %d × %d is %d', (dpr, w, h, expected) => {
    expect(backingRatio(dpr, w, h)).toBeCloseTo(expected);
  });
});
