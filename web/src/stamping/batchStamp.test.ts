import { beforeEach, describe, expect, it } from 'vitest';
import type { TextAnnot } from '../markup';
import { fakeIpc } from '../native/fakeIpc';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';
import { resetStores } from '../testing/openedTab';
import {
  applyBatchStamp,
  fillStampTokens,
  stampBox,
  type BatchStampOptions,
  type StampPosition,
} from './batchStamp';

const T = 'tab-stamp';

function openDoc(pageSizes: { width: number; height: number }[]) {
  useDocStore.getState().initDoc(T, { pageCount: pageSizes.length, pageSizes, fileSize: 1 });
}

const letterPages = (n: number) => Array.from({ length: n }, () => ({ width: 612, height: 792 }));

const options = (patch: Partial<BatchStampOptions>): BatchStampOptions => ({
  text: 'KV-{n}',
  rangeExpr: 'all',
  position: 'tr',
  fontSize: 11,
  color: '#e5484d',
  bold: true,
  startAt: 1,
  pad: 4,
  ...patch,
});

const stamps = () => (useAnnotStore.getState().annots[T] ?? []) as TextAnnot[];
const pagesAndTexts = () => stamps().map((s) => [s.page, s.text]);

describe('fillStampTokens', () => {
  it.each([
    ['KV-{n}', { n: 7, pad: 4 }, 'KV-0007'],
    ['KV-{n}', { n: 12345, pad: 4 }, 'KV-12345'],
    ['KV-{n}', { n: 7, pad: 0 }, 'KV-7'],
    ['Page {page} of {total}', {}, 'Page 3 of 12'],
    ['{date} {date}', {}, '01/02/2027 01/02/2027'],
    ['{Page} {sheet} {n', {}, '{Page} {sheet} {n'],
  ])('%j gives %j', (text, values, expected) => {
    expect(
      fillStampTokens(text, { n: 1, page: 3, total: 12, pad: 0, date: '01/02/2027', ...values }),
    ).toBe(expected);
  });
});

describe('stampBox', () => {
  const measure150 = () => 150;
  it.each<[StampPosition, number, number]>([
    ['tr', 430, 18],
    ['tl', 18, 18],
    ['bc', 224, 751.5],
    ['br', 430, 751.5],
  ])('puts a 150 pt text at %s of a letter page at (%d, %d)', (position, x, y) => {
    expect(stampBox('x', 11, position, 612, 792, true, measure150)).toEqual({
      x,
      y,
      w: 164,
      h: 22.5,
    });
  });

  it('keeps a long text inside a narrow page and never left of 0', () => {
    const box = stampBox('x', 11, 'tr', 100, 200, false, () => 500);
    expect(box).toMatchObject({ w: 64, x: 18 });
    expect(stampBox('x', 11, 'tc', 30, 200, false, () => 500)).toMatchObject({ w: 24, x: 3 });
    expect(stampBox('x', 11, 'tr', 30, 200, false, () => 500).x).toBe(0);
  });
});

describe('applyBatchStamp', () => {
  beforeEach(() => {
    fakeIpc();
    resetStores();
  });

  it('numbers the pages on every page in stamping order, as one undo step', () => {
    openDoc(letterPages(12));
    expect(applyBatchStamp(T, options({ rangeExpr: '10-12, 1-2' }))).toBe(5);
    expect(pagesAndTexts()).toEqual([
      [10, 'KV-0001'],
      [11, 'KV-0002'],
      [12, 'KV-0003'],
      [1, 'KV-0004'],
      [2, 'KV-0005'],
    ]);
    const batch = stamps()[0]!.batch;
    expect(batch).toMatch(/^a-/);
    expect(stamps().every((s) => s.batch === batch && s.fontFamily === 'helvetica')).toBe(true);
    expect(pickedMarkup(useAnnotStore.getState(), T) ?? null).toBeNull();

    useAnnotStore.getState().undo(T);
    expect(stamps()).toEqual([]);
  });

  it('stamps a page named twice once, and reads {total} as the page count', () => {
    openDoc(letterPages(4));
    applyBatchStamp(T, options({ text: 'Page {page} of {total}', rangeExpr: '1-3, 2-4' }));
    expect(pagesAndTexts()).toEqual([
      [1, 'Page 1 of 4'],
      [2, 'Page 2 of 4'],
      [3, 'Page 3 of 4'],
      [4, 'Page 4 of 4'],
    ]);
  });

  it('goes to the corner of a landscape page as displayed', () => {
    openDoc([{ width: 792, height: 612 }]);
    applyBatchStamp(T, options({ position: 'br' }));
    const [stamp] = stamps();
    expect(stamp!.x + stamp!.w).toBeCloseTo(792 - 18);
    expect(stamp!.y + stamp!.h).toBeCloseTo(612 - 18);
  });

  it('adds nothing and takes no undo step for a bad range', () => {
    openDoc(letterPages(3));
    expect(() => applyBatchStamp(T, options({ rangeExpr: '2-9' }))).toThrow(
      '"2-9" is out of bounds (document has 3 pages)',
    );
    expect(stamps()).toEqual([]);
    expect(useAnnotStore.getState().canUndo(T)).toBe(false);
  });
});
