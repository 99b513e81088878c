import { degrees, PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, it } from 'vitest';
import { loadPdf } from '../document/pdf';
import { registerDoc, unregisterDoc } from '../document/registry';
import {
  buildSheetIndex,
  scanSheets,
  sheetKey,
  SHEET_INDEX_MAX_PAGES,
  type SheetMention,
} from './sheetIndex';

describe('sheetKey', () => {
  it.each([
    ['A-101', 'A-101'],
    ['a101', 'A-101'],
    [' A 101 ', 'A-101'],
    ['S2.1', 'S-2.1'],
    ['A-1.5', 'A-1.5'],
    ['A10', 'A-10'],
    ['A1', null],
    ['E-2', null],
    ['ABC-101', null],
    ['A-1011', null],
    ['A-101.123', null],
    ['SEE A-101', null],
    ['A-١٠١', null],
  ])('%s gives %s', (text, key) => {
    expect(sheetKey(text)).toBe(key);
  });
});

const mention = (m: Partial<SheetMention> & Pick<SheetMention, 'key' | 'page'>): SheetMention => ({
  x: 0,
  y: 0,
  w: 10,
  h: 10,
  fontH: 10,
  nx: 0.5,
  ny: 0.5,
  ...m,
});

describe('buildSheetIndex', () => {
  it('names each page by its largest, then most cornered, title-block number and links the rest', () => {
    const { index, links } = buildSheetIndex([
      // Page 1: two corner candidates; the larger type wins over the one nearer the corner.
      mention({ key: 'A-101', page: 1, fontH: 20, nx: 0.8, ny: 0.8 }),
      mention({ key: 'A-900', page: 1, fontH: 12, nx: 0.95, ny: 0.95 }),
      mention({ key: 'A-102', page: 1, x: 5, y: 6 }),
      // Page 2: equal type; the one nearer the corner wins.
      mention({ key: 'A-555', page: 2, nx: 0.75, ny: 0.8 }),
      mention({ key: 'A-102', page: 2, nx: 0.9, ny: 0.9 }),
      // Page 3 carries page 1's number again: page 1 stays the sheet, and this one links there.
      mention({ key: 'A-101', page: 3, fontH: 20, nx: 0.9, ny: 0.9 }),
      // Outside the corner: no sheet number of its own.
      mention({ key: 'S-201', page: 4, nx: 0.9, ny: 0.5 }),
    ]);
    expect(index).toEqual({ 'A-101': 1, 'A-102': 2 });
    expect(links[1]).toEqual([{ key: 'A-102', target: 2, x: 5, y: 6, w: 10, h: 10 }]);
    expect(links[2]).toBeUndefined();
    expect(links[3]).toEqual([{ key: 'A-101', target: 1, x: 0, y: 0, w: 10, h: 10 }]);
    expect(links[4]).toBeUndefined();
  });
});

interface Label {
  text: string;
  x: number;
  y: number;
  size: number;
  /** Drawn turned a quarter anticlockwise on the page, as turned sheets carry their text. */
  turned?: boolean;
}

async function drawingSet(pages: { labels: Label[]; rotate?: number }[]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const { labels, rotate } of pages) {
    const page = doc.addPage([1000, 800]);
    for (const { text, x, y, size, turned } of labels) {
      page.drawText(text, { x, y, size, font, rotate: degrees(turned ? 90 : 0) });
    }
    if (rotate) page.setRotation(degrees(rotate));
  }
  return doc.save();
}

const TAB = 'sheets-tab';

async function open(bytes: Uint8Array) {
  registerDoc(TAB, await loadPdf(bytes), bytes);
}

describe('scanSheets', () => {
  afterEach(() => unregisterDoc(TAB));

  it('links a mention to the sheet whose title block carries it, boxed on the text', async () => {
    await open(
      await drawingSet([
        {
          labels: [
            { text: 'A-101', x: 850, y: 40, size: 24 },
            { text: 'A-102', x: 100, y: 700, size: 10 },
          ],
        },
        { labels: [{ text: 'A-102', x: 850, y: 40, size: 24 }] },
      ]),
    );
    const { index, links } = await scanSheets(TAB, 2);
    expect(index).toEqual({ 'A-101': 1, 'A-102': 2 });
    const [link] = links[1]!;
    expect(link).toMatchObject({ key: 'A-102', target: 2 });
    // Top of the text in displayed coordinates: 800 - 700 - 10.
    expect(link!.x).toBeCloseTo(100);
    expect(link!.y).toBeCloseTo(90);
    expect(link!.h).toBeCloseTo(12.5);
  });

  it('places title blocks and links where a rotated page shows them', async () => {
    // Turned 90° clockwise, the page's top-left corner (x 0..200, y 700..800) is shown at the top right,
    // and its bottom-left corner at the top left: the title block must sit at the displayed bottom right.
    await open(
      await drawingSet([
        { labels: [{ text: 'A-101', x: 850, y: 40, size: 24 }] },
        {
          rotate: 90,
          labels: [
            { text: 'A-201', x: 900, y: 760, size: 24 },
            { text: 'A-101', x: 40, y: 40, size: 10 },
            { text: 'A-101', x: 40, y: 700, size: 10, turned: true },
          ],
        },
      ]),
    );
    const { index, links } = await scanSheets(TAB, 2);
    expect(index).toEqual({ 'A-101': 1, 'A-201': 2 });
    const [across, turned] = links[2]!;
    // The displayed page is 800 wide and 1000 high, and shows the page's point (x, y) at (y, x).
    // Text running across the page reads downwards there.
    expect(across!.x).toBeCloseTo(37.5);
    expect(across!.y).toBeCloseTo(40);
    expect(across!.w).toBeCloseTo(12.5);
    // Text turned on the page reads across the displayed sheet, as drawings carry it.
    expect(turned!.x).toBeCloseTo(700);
    expect(turned!.y).toBeCloseTo(30);
    expect(turned!.h).toBeCloseTo(12.5);
    expect(turned!.w).toBeGreaterThan(turned!.h);
  });

  it('scans a set of up to the page limit, and none larger', async () => {
    const sheet = { labels: [{ text: 'A-101', x: 850, y: 40, size: 24 }] };
    const rest = Array.from({ length: SHEET_INDEX_MAX_PAGES - 1 }, () => ({
      labels: [{ text: 'A-101', x: 10, y: 10, size: 10 }],
    }));
    await open(await drawingSet([sheet, ...rest]));
    const scanned = await scanSheets(TAB, SHEET_INDEX_MAX_PAGES);
    expect(scanned.links[SHEET_INDEX_MAX_PAGES]).toMatchObject([{ key: 'A-101', target: 1 }]);
    expect(await scanSheets(TAB, SHEET_INDEX_MAX_PAGES + 1)).toEqual({ index: {}, links: {} });
  });
});
