import { degrees, PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, it } from 'vitest';
import { loadPdf } from '../../document/pdf';
import { registerDoc, unregisterDoc } from '../../document/registry';
import { extractTextBlocks } from './pageText';
import {
  continuesBlock,
  MAX_RUNS,
  pdfFontToFamily,
  textBlocks,
  textLines,
  textRuns,
  type PageTextLine,
  type TextContentItem,
  type TextContentLike,
} from './textBlocks';

// A Letter page at scale 1: PDF y up turned into page y down.
const VIEWPORT = [1, 0, 0, -1, 0, 792];
const STYLES = {
  sans: { ascent: 0.75, descent: -0.25, fontFamily: 'sans-serif' },
  serif: { ascent: 0.7, descent: -0.2, fontFamily: 'serif' },
};
const NAMES: Record<string, string> = { sans: 'ABCDEF+Arial-BoldMT', serif: 'CMR10' };

/** A run of text at (x, y) in page points from the top, `size` pt, `width` wide. */
const run = (
  str: string,
  x: number,
  y: number,
  size = 12,
  width = str.length * 6,
  font = 'sans',
) => ({
  str,
  width,
  transform: [size, 0, 0, size, x, 792 - y],
  fontName: font,
});

const content = (...items: TextContentItem[]): TextContentLike => ({ items, styles: STYLES });
const linesOf = (c: TextContentLike) => textLines(textRuns(c, VIEWPORT, (key) => NAMES[key] ?? ''));
const texts = (lines: { text: string }[]) => lines.map((line) => line.text);

describe('pdfFontToFamily', () => {
  it.each([
    ['ABCDEF+Arial-BoldMT', 'sans-serif', { family: 'arial', bold: true, italic: false }],
    ['Calibri-Italic', 'sans-serif', { family: 'calibri', bold: false, italic: true }],
    ['TimesNewRomanPS-BoldItalicMT', 'serif', { family: 'times', bold: true, italic: true }],
    ['DejaVuSansMono', 'monospace', { family: 'courier', bold: false, italic: false }],
    ['Frutiger-Bd', 'sans-serif', { family: 'helvetica', bold: true, italic: false }],
    ['CMR10', 'serif', { family: 'times', bold: false, italic: false }],
    ['', 'monospace', { family: 'courier', bold: false, italic: false }],
    ['', 'sans-serif', { family: 'helvetica', bold: false, italic: false }],
    ['NimbusSans-Black', 'sans-serif', { family: 'helvetica', bold: true, italic: false }],
  ])('%s (%s)', (name, css, expected) => {
    expect(pdfFontToFamily(name, css)).toEqual(expected);
  });
});

describe('textRuns and textLines', () => {
  it.each([
    [
      '1 pt apart joins without a space',
      [run('Con', 72, 100), run('crete', 72 + 18 + 1, 100)],
      ['Concrete'],
    ],
    [
      '6 pt apart joins with one space',
      [run('Pour', 72, 100), run('slab', 72 + 24 + 6, 100)],
      ['Pour slab'],
    ],
    [
      'over 1.1 × size apart starts another line',
      [run('Left', 72, 100), run('Right', 72 + 24 + 14, 100)],
      ['Left', 'Right'],
    ],
    [
      'a run slightly below the baseline stays on the line',
      [run('H', 72, 100), run('2', 79, 102, 8, 5), run('O', 85, 100)],
      ['H2O'],
    ],
    [
      'runs given right to left are read left to right',
      [run('world', 110, 100), run('hello', 72, 100)],
      ['hello world'],
    ],
    [
      'blank, empty and zero-width runs are left out',
      [run(' ', 72, 100), run('', 80, 100), run('x', 90, 100, 12, 0), run('kept', 72, 140)],
      ['kept'],
    ],
    ['text under 3 pt is left out', [run('tiny', 72, 100, 2.5), run('body', 72, 140)], ['body']],
    [
      'runs without a transform or with NaN are left out',
      [{ str: 'bare', width: 20 }, run('nan', Number.NaN, 100), run('ok', 72, 140)],
      ['ok'],
    ],
  ])('%s', (_, items, expected) => {
    expect(texts(linesOf(content(...items)))).toEqual(expected);
  });

  it('leaves out runs turned more than 0.02 rad off the horizontal, and mirrored ones', () => {
    const turned = (angle: number) => ({
      str: 'turned',
      width: 40,
      transform: [
        12 * Math.cos(angle),
        12 * Math.sin(angle),
        -12 * Math.sin(angle),
        12 * Math.cos(angle),
        72,
        600,
      ],
      fontName: 'sans',
    });
    const mirrored = {
      str: 'mirror',
      width: 40,
      transform: [-12, 0, 0, 12, 300, 600],
      fontName: 'sans',
    };
    expect(texts(linesOf(content(turned(0.03), turned(Math.PI / 2), mirrored)))).toEqual([]);
    expect(texts(linesOf(content(turned(0.01))))).toEqual(['turned']);
  });

  it('measures the line from its runs, in the first run font', () => {
    const [line] = linesOf(
      content(run('Site', 72, 100, 12, 24), run('PLAN', 100, 100, 16, 40, 'serif')),
    );
    expect(line).toMatchObject({
      id: 'l-0',
      text: 'Site PLAN',
      x: 72,
      w: 68,
      fontSize: 16,
      fontFamily: 'arial',
    });
    expect(line!.bold).toBe(true);
    // Top and bottom the furthest of the runs': 16 × 0.7 above, 16 × 0.2 below.
    expect(line!.y).toBeCloseTo(100 - 11.2);
    expect(line!.h).toBeCloseTo(11.2 + 3.2);
    expect(line!.baseline).toBeCloseTo(11.2);
  });

  it('uses 0.8 and −0.2 for a font whose style is missing or out of range', () => {
    const odd = {
      items: [run('Odd', 72, 100, 10, 20, 'odd')],
      styles: { odd: { ascent: 7, descent: 3 } },
    };
    const [line] = linesOf(odd);
    expect(line!.y).toBeCloseTo(92);
    expect(line!.h).toBeCloseTo(10);
    expect(line!.fontFamily).toBe('helvetica');
  });

  it('keeps thousands of one-letter runs to a few lines and caps what it reads', () => {
    const letters = Array.from({ length: 6000 }, (_, i) =>
      run(
        String.fromCharCode(97 + (i % 26)),
        20 + (i % 100) * 5.5,
        40 + Math.floor(i / 100) * 12,
        10,
        5.5,
      ),
    );
    const lines = linesOf(content(...letters));
    expect(lines).toHaveLength(60);
    expect(lines[0]!.text).toHaveLength(100);
    const flood = Array.from({ length: MAX_RUNS + 500 }, (_, i) =>
      run('x', 10 + (i % 50) * 11, 10 + i * 0.01),
    );
    expect(textRuns(content(...flood), VIEWPORT, () => '')).toHaveLength(MAX_RUNS);
  });
});

const line = (over: Partial<PageTextLine>): PageTextLine => ({
  id: 'l-0',
  text: 'line',
  x: 72,
  y: 100,
  w: 200,
  h: 12,
  fontSize: 12,
  baseline: 9,
  fontFamily: 'helvetica',
  bold: false,
  italic: false,
  fontKey: 'sans',
  ...over,
});

describe('continuesBlock', () => {
  it.each([
    ['2 pt below and overlapping', { y: 114 }, true],
    ['in another font', { y: 114, fontKey: 'serif' }, false],
    ['over 15 % larger', { y: 114, fontSize: 14.5 }, false],
    ['further below than 0.85 × the size', { y: 112 + 10.3 }, false],
    ['overlapping more than half its height', { y: 105 }, false],
    [
      'beside it, overlapping under 30 % of the narrower',
      { y: 114, x: 72 + 200 - 20, w: 100 },
      false,
    ],
  ])('the next line %s: %s', (_, next, expected) => {
    expect(continuesBlock(line({}), line(next))).toBe(expected);
  });
});

describe('textBlocks', () => {
  it('joins a paragraph, with the baselines’ distance as line height, and starts a block for another font', () => {
    const blocks = textBlocks([
      line({ id: 'l-0', text: 'First line of the note', y: 100, baseline: 9 }),
      line({ id: 'l-1', text: 'and its second', y: 114, w: 150, baseline: 9 }),
      line({ id: 'l-2', text: 'Another font', y: 128, fontKey: 'serif' }),
    ]);
    expect(blocks).toHaveLength(2);
    expect(blocks[0]).toMatchObject({
      id: 'b-0',
      text: 'First line of the note\nand its second',
      x: 72,
      y: 100,
      w: 200,
      h: 26,
      lineHeight: 14,
      lineCount: 2,
      baseline: 9,
    });
    expect(blocks[1]).toMatchObject({
      id: 'b-1',
      text: 'Another font',
      lineHeight: 15,
      lineCount: 1,
    });
  });

  it('keeps two columns apart and takes the upper middle of an even number of gaps', () => {
    const column = (x: number, gaps: number[]) => {
      let y = 100;
      return [line({ x, y, w: 150 }), ...gaps.map((gap) => line({ x, y: (y += gap), w: 150 }))];
    };
    const blocks = textBlocks([...column(40, [14, 15, 16, 13]), ...column(320, [14])]);
    expect(blocks.map((b) => [b.x, b.lineCount, b.lineHeight])).toEqual([
      [40, 5, 15],
      [320, 2, 14],
    ]);
  });
});

describe('extractTextBlocks', () => {
  const TAB = 'edit-text-tab';
  afterEach(() => unregisterDoc(TAB));

  it('reads a written page into blocks with the fonts’ own names, and none for a tab without a document', async () => {
    const doc = await PDFDocument.create();
    const page = doc.addPage([612, 792]);
    const bold = await doc.embedFont(StandardFonts.HelveticaBold);
    const times = await doc.embedFont(StandardFonts.TimesRoman);
    page.drawText('Change order 14', { x: 72, y: 700, size: 18, font: bold });
    page.drawText('Replace the flashing along the north eave', {
      x: 72,
      y: 670,
      size: 12,
      font: times,
    });
    page.drawText('and reseal the two roof drains.', { x: 72, y: 656, size: 12, font: times });
    page.drawText('Turned note', { x: 300, y: 400, size: 12, font: times, rotate: degrees(30) });
    const bytes = await doc.save();
    registerDoc(TAB, await loadPdf(bytes.slice()), bytes);

    const blocks = await extractTextBlocks(TAB, 1);
    expect(blocks.map((b) => [b.text, b.fontFamily, b.bold, b.lineCount])).toEqual([
      ['Change order 14', 'helvetica', true, 1],
      [
        'Replace the flashing along the north eave\nand reseal the two roof drains.',
        'times',
        false,
        2,
      ],
    ]);
    expect(blocks[1]!.lineHeight).toBeCloseTo(14);
    expect(blocks[1]!.y + blocks[1]!.baseline).toBeCloseTo(792 - 670);
    expect(await extractTextBlocks('no-such-tab', 1)).toEqual([]);
  });
});
