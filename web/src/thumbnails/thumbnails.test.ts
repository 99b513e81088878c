import { describe, expect, it, vi } from 'vitest';
import type { PDFDocumentProxy } from '../document/pdf';
import { registerDoc, replaceDocPdf, unregisterDoc } from '../document/registry';
import { useAppStore } from '../stores/appStore';
import { pageRenders } from '../viewer/renderQueue';
import { columnLayout, nearWindow, scrollToShow } from './columnLayout';
import { drawThumbnail } from './drawThumbnail';
import { extractedName, extractToNewTab } from './extract';
import { movedPageOrder } from './pageOrder';
import { clickSelection, menuPages } from './selection';

describe('movedPageOrder', () => {
  it.each([
    ['one page dragged down lands after the target', [2], 2, 4, [1, 3, 4, 2, 5]],
    ['a block dragged down to the end', [1, 2], 1, 5, [3, 4, 5, 1, 2]],
    ['one page dragged up lands before the target', [5], 5, 1, [5, 1, 2, 3, 4]],
    [
      'a scattered block dragged up lands before the target, in order',
      [1, 4],
      4,
      2,
      [1, 4, 2, 3, 5],
    ],
    ['dropped on one of its own pages, nothing moves', [2, 3], 2, 3, [1, 2, 3, 4, 5]],
  ])('%s', (_, moved, active, over, order) => {
    expect(movedPageOrder(5, moved, active, over)).toEqual(order);
  });
});

describe('clickSelection', () => {
  const plain = { ctrl: false, shift: false };
  const ctrl = { ctrl: true, shift: false };
  const shift = { ctrl: false, shift: true };

  it.each([
    ['a plain click selects the page alone and scrolls', [2, 5], 1, 3, plain, [3], 3, true],
    ['Ctrl adds a page in click order', [5], 5, 2, ctrl, [5, 2], 2, false],
    ['Ctrl on the only selected page leaves none', [4], 4, 4, ctrl, [], 4, false],
    ['Shift before any click ranges from page 1', [], 1, 4, shift, [1, 2, 3, 4], 1, false],
    ['Shift ranges upwards and keeps the anchor', [6], 6, 3, shift, [3, 4, 5, 6], 6, false],
  ] as const)('%s', (_, selected, anchor, page, mods, next, nextAnchor, scroll) => {
    expect(clickSelection(selected, anchor, page, mods)).toEqual({
      selected: next,
      anchor: nextAnchor,
      scroll,
    });
  });

  it('makes a context menu act on the sorted selection, or on an unselected page alone', () => {
    expect(menuPages([3, 1, 7], 3)).toEqual([1, 3, 7]);
    expect(menuPages([3, 1, 7], 2)).toEqual([2]);
  });
});

describe('extract to a new tab', () => {
  it.each([
    ['Plans.PDF', 'Plans (pages).pdf'],
    ['Estimate.pdf.pdf', 'Estimate.pdf (pages).pdf'],
    ['Scan', 'Scan (pages).pdf'],
    [undefined, 'document (pages).pdf'],
  ])('names the pages of %s %s', (tab, name) => {
    expect(extractedName(tab)).toBe(name);
  });

  it('tells the user when the pages cannot be extracted', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await extractToNewTab('closed-tab', [1]);
    expect(useAppStore.getState().toast).toBe(
      'Could not extract pages: Document is no longer open',
    );
    expect(useAppStore.getState().tabs).toEqual([]);
  });
});

describe('the thumbnail column', () => {
  // Items of 130 + 30 and 100 + 30 px: tops 8, 174, 310, 476.
  const layout = columnLayout([1.3, 1, 1.3, 1], 100);

  it('stacks the items with their gaps and keeps the whole height', () => {
    expect(layout.tops).toEqual([8, 174, 310, 476]);
    expect(layout.total).toBe(476 + 130 + 8);
  });

  it.each([
    ['the items in view', 0, 100, 0, [0, 0]],
    ['the next ones within the margin too', 0, 100, 200, [0, 1]],
    ['no item scrolled past', 200, 100, 0, [1, 1]],
    ['past the end', 2000, 100, 0, [4, 3]],
  ] as const)('mounts %s', (_, scrollTop, height, margin, window) => {
    expect(nearWindow(layout, scrollTop, height, margin)).toEqual(window);
  });

  it.each([
    ['above the view, to its top', 2, 400, 310],
    ['below the view, to its bottom', 3, 0, 476 + 130 - 300],
    ['already in view, nowhere', 1, 100, 100],
  ])('brings an item %s', (_, item, scrollTop, next) => {
    expect(scrollToShow(layout, item, scrollTop, 300)).toBe(next);
  });
});

describe('drawThumbnail', () => {
  // A destroyed document leaves its pending requests unanswered: the draw must
  // not hold the window's one render slot for good, and a page an edit left
  // alone keeps its picture key, so the draw starts over on the replacement.
  it('draws from the replacement of a document replaced under it, and gives up its slot when the tab closes', async () => {
    const unanswered = (asked: number[]) =>
      ({
        numPages: 1,
        getPage: (n: number) => {
          asked.push(n);
          return new Promise<never>(() => undefined);
        },
        loadingTask: { destroy: () => Promise.resolve() },
      }) as unknown as PDFDocumentProxy;
    registerDoc('stuck', unanswered([]), new Uint8Array());
    const drawing = drawThumbnail('stuck', 1, 120);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const asked: number[] = [];
    replaceDocPdf('stuck', unanswered(asked));
    await vi.waitFor(() => expect(asked).toEqual([1]));
    unregisterDoc('stuck');
    await expect(drawing.canvas).resolves.toBeNull();
    await expect(pageRenders.idle()).resolves.toBeUndefined();
  });
});
