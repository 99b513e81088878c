import { PDFDocument, PDFPage } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { JPEG_3X5 } from '../images/fixtures';
import { embedBuilderFonts } from '../fonts/embedFonts';
import { setWindowsFontLoader } from '../fonts/windowsFontLoader';
import { readInstalledFont } from '../testing/installedFonts';
import { pdftotext, runOnPdf, TOOLS_PRESENT } from '../testing/pdfTools';
import {
  buildPhotoReport,
  photoGrid,
  wrapCaption,
  type PhotoReportSettings,
  type ReportPhoto,
} from './report';

const ANY_SCRIPT = 'Δ1 Ø 12″ ≈ 3 m → Łódź';

/** The tiny JPEG with its frame header claiming another size (the builder reads only the header). */
function jpegOfSize(width: number, height: number): Uint8Array {
  const bytes = JPEG_3X5.slice();
  const sof = bytes.findIndex((b, i) => b === 0xff && bytes[i + 1] === 0xc0);
  new DataView(bytes.buffer).setUint16(sof + 5, height);
  new DataView(bytes.buffer).setUint16(sof + 7, width);
  return bytes;
}

const SETTINGS: PhotoReportSettings = {
  title: 'Roof Survey',
  address: '12 Harbour Rd',
  jobNumber: '1234',
  company: 'Harbour Roofing',
  photosPerPage: 6,
  stampDate: true,
  stampGps: true,
  numbering: true,
};

const photoOf = (extra: Partial<ReportPhoto> = {}): ReportPhoto => ({
  bytes: jpegOfSize(1200, 1600),
  caption: '',
  takenAt: '2024-05-17 08:30:00',
  gps: null,
  ...extra,
});

interface Drawn {
  page: number;
  text?: string;
  x: number;
  y: number;
  width?: number;
  height?: number;
}

/** Every text and image the builder draws, with its page. */
async function drawnBy(photos: ReportPhoto[], settings: PhotoReportSettings) {
  const pages = new Map<PDFPage, number>();
  const drawn: Drawn[] = [];
  const pageOf = (page: PDFPage) => {
    if (!pages.has(page)) pages.set(page, pages.size + 1);
    return pages.get(page)!;
  };
  vi.spyOn(PDFPage.prototype, 'drawText').mockImplementation(function (
    this: PDFPage,
    text,
    options,
  ) {
    drawn.push({ page: pageOf(this), text, x: options!.x!, y: options!.y! });
  });
  vi.spyOn(PDFPage.prototype, 'drawImage').mockImplementation(function (
    this: PDFPage,
    _image,
    options,
  ) {
    drawn.push({
      page: pageOf(this),
      x: options!.x!,
      y: options!.y!,
      width: options!.width,
      height: options!.height,
    });
  });
  const bytes = await buildPhotoReport(photos, settings);
  vi.restoreAllMocks();
  return { bytes, drawn, texts: drawn.filter((d) => d.text !== undefined).map((d) => d.text) };
}

afterEach(() => vi.restoreAllMocks());

describe('photoGrid', () => {
  it.each([
    [1, 532, 630, 600],
    [2, 532, 308, 278],
    [4, 259, 308, 278],
    [6, 259, 200 + 2 / 3, 170 + 2 / 3],
  ] as const)('%i per page', (perPage, width, height, box) => {
    const grid = photoGrid(perPage);
    expect(grid.cellWidth).toBeCloseTo(width, 9);
    expect(grid.cellHeight).toBeCloseTo(height, 9);
    expect(grid.boxHeight).toBeCloseTo(box, 9);
  });
});

describe('buildPhotoReport', () => {
  it('gives an empty list one framed page', async () => {
    const { drawn, texts } = await drawnBy([], { ...SETTINGS, title: '', address: '' });
    expect(texts.slice(0, 3)).toEqual(['Photo Report', 'Job 1234', 'Page 1 of 1']);
    expect(texts[3]).toBe('Harbour Roofing');
    expect(texts[4]).toMatch(/^Generated /);
    expect(drawn.every((d) => d.page === 1)).toBe(true);
  });

  it('places the seventh of seven photos at six per page in the top-left cell of page 2', async () => {
    const photos = Array.from({ length: 7 }, () => photoOf());
    const { drawn } = await drawnBy(photos, SETTINGS);
    const images = drawn.filter((d) => d.text === undefined);
    expect(images.map((d) => d.page)).toEqual([1, 1, 1, 1, 1, 1, 2]);
    expect(images[6]!.x).toBeCloseTo(images[0]!.x, 9);
    expect(images[6]!.y).toBeCloseTo(images[0]!.y, 9);
    const stamp = drawn.find((d) => d.page === 2 && d.text?.startsWith('Photo '));
    expect(stamp?.text).toBe('Photo 7 of 7   ·   2024-05-17 08:30:00');
    expect(drawn.filter((d) => d.text?.startsWith('Page ')).map((d) => d.text)).toEqual([
      'Page 1 of 2',
      'Page 2 of 2',
    ]);
  });

  it('fits a portrait photo at one per page and stamps what the options ask', async () => {
    const { drawn } = await drawnBy(
      [photoOf({ gps: [45.123456789, -122.5], caption: 'Ridge vent  replaced ' })],
      { ...SETTINGS, photosPerPage: 1 },
    );
    const image = drawn.find((d) => d.text === undefined)!;
    expect([image.x, image.width, image.height]).toEqual([81, 450, 600]);
    const lines = drawn.filter((d) => d.text !== undefined && d.y < 66 + 31 && d.y > 30);
    expect(lines.map((d) => [d.text, d.y])).toEqual([
      ['Photo 1 of 1   ·   2024-05-17 08:30:00   ·   45.12346, -122.50000', 66 + 30 - 9],
      ['Ridge vent replaced', 66 + 30 - 19],
    ]);
  });

  it.each([
    ['no GPS', null],
    ['a broken latitude', [null, 151.2]],
    ['a non-finite longitude', [12, Number.NaN]],
  ] as const)('stamps a photo with %s without a place and without failing', async (_name, gps) => {
    const { texts } = await drawnBy(
      [photoOf({ gps: gps as ReportPhoto['gps'], takenAt: null })],
      SETTINGS,
    );
    expect(texts).toContain('Photo 1 of 1   ·   date unknown');
  });

  it('puts the first caption line 9 pt under the box when every stamp is off', async () => {
    const { drawn } = await drawnBy([photoOf({ caption: 'Gutter' })], {
      ...SETTINGS,
      photosPerPage: 2,
      stampDate: false,
      stampGps: false,
      numbering: false,
    });
    expect(drawn.find((d) => d.text === 'Gutter')!.y).toBe(696 - 278 - 9);
  });

  it('writes a title and captions beyond the standard encoding in the Unicode face', async () => {
    setWindowsFontLoader(readInstalledFont);
    const bytes = await buildPhotoReport([photoOf({ caption: `Crack ${ANY_SCRIPT}` })], {
      ...SETTINGS,
      title: 'Roof Δ survey',
    });
    setWindowsFontLoader(null);
    if (!TOOLS_PRESENT) return;
    const text = pdftotext(bytes);
    expect(text).toContain(`Crack ${ANY_SCRIPT}`);
    expect(text).toContain('Roof Δ survey');
    // The title is bold, the captions regular: each in its own Unicode face.
    const fonts = runOnPdf(bytes, 'pdffonts', (file) => [file]).toString();
    expect(fonts).toMatch(/DejaVuSans-Bold/);
    expect(fonts).toMatch(/DejaVuSans-\d/);
  });

  it('writes the stamps and captions as text with no metadata', async () => {
    const bytes = await buildPhotoReport(
      [photoOf({ caption: 'North slope', gps: [1.5, 2.25] })],
      SETTINGS,
    );
    const doc = await PDFDocument.load(bytes, { updateMetadata: false });
    expect(doc.getProducer()).toBeUndefined();
    if (!TOOLS_PRESENT) return;
    const text = pdftotext(bytes);
    for (const piece of [
      'Roof Survey',
      '12 Harbour Rd · Job 1234',
      'North slope',
      '1.50000, 2.25000',
    ]) {
      expect(text).toContain(piece);
    }
  });
});

describe('wrapCaption', () => {
  it('fills two lines, ends a cut with an ellipsis that fits, and keeps a long word whole', async () => {
    const font = (await embedBuilderFonts(await PDFDocument.create(), [])).regular;
    const width = 100;
    const long =
      'Flashing lifted along the north parapet wall with water staining below the scupper outlet';
    const lines = wrapCaption(long, font, 9, width, 2);
    expect(lines).toHaveLength(2);
    expect(lines[1]!.endsWith('…')).toBe(true);
    expect(font.widthOfTextAtSize(lines[1]!, 9)).toBeLessThanOrEqual(width);
    expect(wrapCaption('   ', font, 9, width, 2)).toEqual([]);
    expect(wrapCaption('Supercalifragilisticexpialidocious-membrane', font, 9, 50, 2)).toEqual([
      'Supercalifragilisticexpialidocious-membrane',
    ]);
  });
});
