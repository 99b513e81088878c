import { PDFDocument } from '@cantoo/pdf-lib';
import sansBold from 'pdfjs-dist/standard_fonts/LiberationSans-Bold.ttf?inline';
import { describe, expect, it, vi } from 'vitest';
import type { Annot } from '../markup';
import { readInstalledFont } from '../testing/installedFonts';
import { embedFonts } from './embedFonts';
import {
  faceMeasure,
  measureTextWidth,
  onTextFacesChange,
  textFacesVersion,
  wrapText,
} from './measure';
import { setWindowsFontLoader } from './windowsFontLoader';

const TTF = Uint8Array.from(atob(sansBold.split(',')[1]!), (c) => c.charCodeAt(0));

const LINE = 'Line one of two';

const annotOf = (text: string, size: number, family: string, bold: boolean, italic: boolean) =>
  ({
    id: 'a',
    page: 1,
    type: 'text',
    text,
    fontSize: size,
    fontFamily: family,
    bold,
    italic,
  }) as Annot;

/** The width the PDF writer gives a text in the face it embeds for the style. */
async function writtenWidth(
  text: string,
  size: number,
  family: string,
  bold = false,
  italic = false,
) {
  const fonts = await embedFonts(await PDFDocument.create(), [
    annotOf(text, size, family, bold, italic),
  ]);
  return fonts.forText(text, family, bold, italic).widthOfTextAtSize(text, size);
}

describe('measureTextWidth', () => {
  it.each([
    ['helvetica', false, false],
    ['helvetica', true, true],
    ['times', false, false],
    ['times', false, true],
    ['courier', true, false],
    // Stand-ins measure as the standard face drawn for them.
    ['georgia', false, false],
  ] as const)(
    'measures %s (bold %s, italic %s) as the writer does',
    async (family, bold, italic) => {
      const width = measureTextWidth(LINE, 12, family, bold, italic);
      expect(width).toBe(await writtenWidth(LINE, 12, family, bold, italic));
    },
  );

  it('gives the standard face’s own widths, kerning included', () => {
    // Helvetica's "A" and "V" are 667/1000 em each, kerned by −70 as a pair.
    expect(measureTextWidth('AV', 10, 'helvetica')).toBeCloseTo(12.64);
    expect(measureTextWidth(LINE, 12, 'helvetica')).toBeCloseTo(81.264);
  });

  it('measures a run beyond the standard encoding, every line of it, in the Unicode face the writer draws it in', async () => {
    setWindowsFontLoader(readInstalledFont);
    const run = 'Pipe Δ 12\nand more';
    const measure = await faceMeasure({ fontSize: 12, fontFamily: 'times', bold: true }, run);
    const doc = await PDFDocument.create();
    const fonts = await embedFonts(doc, [{ ...annotOf(run, 12, 'times', true, false) }]);
    const face = fonts.forText(run, 'times', true, false);
    expect(face.name).toContain('DejaVuSerif-Bold');
    expect(measure('and more')).toBe(face.widthOfTextAtSize('and more', 12));
    expect(measure('and more')).not.toBe(measureTextWidth('and more', 12, 'times', true));
    setWindowsFontLoader(null);
  });

  it('measures a Windows face as its fallback until the face has come, then as the embedded face', async () => {
    const read = vi.fn(() => Promise.resolve(TTF));
    setWindowsFontLoader(read);
    const changed = vi.fn();
    const stop = onTextFacesChange(changed);
    const before = textFacesVersion();
    const fallback = measureTextWidth(LINE, 12, 'helvetica', true);
    expect(measureTextWidth(LINE, 12, 'arial', true)).toBe(fallback);
    const measure = await faceMeasure({ fontSize: 12, fontFamily: 'arial', bold: true }, LINE);
    expect(read.mock.calls).toEqual([['arialbd.ttf']]);
    expect(changed).toHaveBeenCalledOnce();
    expect(textFacesVersion()).toBe(before + 1);
    expect(measure(LINE)).toBe(await writtenWidth(LINE, 12, 'arial', true));
    expect(measure(LINE)).not.toBe(fallback);
    stop();
    setWindowsFontLoader(null);
  });

  it('keeps measuring a face that cannot be read as the fallback the writer then draws', async () => {
    setWindowsFontLoader(() => Promise.reject(new Error('No such file')));
    const measure = await faceMeasure({ fontSize: 12, fontFamily: 'calibri', italic: true }, LINE);
    expect(measure(LINE)).toBe(measureTextWidth(LINE, 12, 'helvetica', false, true));
    setWindowsFontLoader(null);
  });
});

describe('wrapText', () => {
  it('keeps a line that fits at exactly its own width, and wraps at words beyond it', () => {
    const width = measureTextWidth(LINE, 12, 'helvetica');
    expect(wrapText(LINE, width, 12, 'helvetica')).toBe(LINE);
    expect(wrapText(LINE, width - 0.01, 12, 'helvetica')).toBe('Line one of\ntwo');
    expect(wrapText('pour slab  at six\n\nok', 0, 10, 'helvetica')).toBe(
      'pour\nslab\nat\nsix\n\nok',
    );
  });
});
