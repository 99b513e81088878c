import { PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import sansRegular from 'pdfjs-dist/standard_fonts/LiberationSans-Regular.ttf?inline';
import { beforeEach, describe, expect, it, vi, type Mock, type MockInstance } from 'vitest';
import type { Annot } from '../markup';
import { readInstalledFont } from '../testing/installedFonts';
import { embedFonts } from './embedFonts';
import { FONT_CSS, FONT_LABELS, fontKeyOf, windowsFontFile } from './fontTable';
import { setWindowsFontLoader, type WindowsFontLoader } from './windowsFontLoader';

// The stand-in face the loader answers with in these tests.
const WINDOWS_FACE = 'LiberationSans';
const TTF = Uint8Array.from(atob(sansRegular.split(',')[1]!), (c) => c.charCodeAt(0));

const text = (
  fontFamily: string | undefined,
  bold = false,
  italic = false,
  content = 'Hi',
): Annot => ({
  id: `a-${fontFamily}`,
  page: 1,
  type: 'text',
  color: '#111827',
  opacity: 1,
  x: 0,
  y: 0,
  w: 100,
  h: 20,
  text: content,
  fontSize: 12,
  ...(fontFamily ? { fontFamily } : {}),
  bold,
  italic,
});

let loader: Mock<WindowsFontLoader>;
let consoleError: MockInstance<typeof console.error>;

beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  const unreadable = new Set(['georgiai.ttf']);
  loader = vi.fn<WindowsFontLoader>((file) =>
    unreadable.has(file) ? Promise.reject(new Error('No such file')) : Promise.resolve(TTF),
  );
  setWindowsFontLoader(loader);
});

const nameOf = (font: { name: string } | undefined) => font?.name;

describe('embedFonts', () => {
  it('reads only the files that text markups use, each once, and subsets them', async () => {
    const doc = await PDFDocument.create();
    const label: Annot = {
      ...text('arial'),
      type: 'formfield',
      kind: 'text',
      name: 'f',
      labelFont: 'arial',
    } as Annot;
    const fonts = await embedFonts(doc, [text('arial', true), text('arial', true), label]);
    expect(loader.mock.calls.map(([file]) => file)).toEqual(['arialbd.ttf']);

    expect(nameOf(fonts.forText('Hi', 'arial', true, false))).toBe(WINDOWS_FACE);
    // An Arial label in regular style has no face of its own: Helvetica.
    expect(nameOf(fonts.forText('Hi', 'arial', false, false))).toBe(StandardFonts.Helvetica);
  });

  it.each<[string, Annot, string[], string]>([
    [
      'Impact bold italic is drawn from impact.ttf',
      text('impact', true, true),
      ['impact.ttf'],
      WINDOWS_FACE,
    ],
    [
      'Georgia italic that cannot be read is drawn in Times-Italic',
      text('georgia', false, true),
      ['georgiai.ttf'],
      StandardFonts.TimesRomanItalic,
    ],
    [
      'a markup without a family is drawn in Helvetica',
      text(undefined, true),
      [],
      StandardFonts.HelveticaBold,
    ],
    [
      'courier stays a standard face',
      text('courier', false, true),
      [],
      StandardFonts.CourierOblique,
    ],
  ])('%s', async (_, annot, files, face) => {
    const fonts = await embedFonts(await PDFDocument.create(), [annot]);
    expect(loader.mock.calls.map(([file]) => file)).toEqual(files);
    const { fontFamily, bold, italic } = annot as Annot & {
      fontFamily?: string;
      bold: boolean;
      italic: boolean;
    };
    expect(nameOf(fonts.forText('Hi', fontFamily, bold, italic))).toBe(face);
  });

  it('writes the Windows face into the saved file as a subset', async () => {
    const doc = await PDFDocument.create();
    const fonts = await embedFonts(doc, [text('arial')]);
    doc.addPage().drawText('Hi', { font: fonts.forText('Hi', 'arial') });
    const bytes = await doc.save({ useObjectStreams: false });
    expect(new TextDecoder('latin1').decode(bytes)).toMatch(/\/BaseFont \/LiberationSans/);
    expect(bytes.length).toBeLessThan(TTF.length / 4);
  });

  it('logs the font that could not be embedded', async () => {
    await embedFonts(await PDFDocument.create(), [text('georgia', false, true)]);
    expect(consoleError).toHaveBeenCalledOnce();
    expect(consoleError.mock.calls[0]![0]).toBe('Could not embed font georgiai.ttf, falling back');
  });

  it('knows no family outside the table, not even the object prototype’s names', async () => {
    const fonts = await embedFonts(await PDFDocument.create(), [
      text('constructor'),
      text('__proto__'),
    ]);
    expect(loader).not.toHaveBeenCalled();
    expect(nameOf(fonts.forText('Hi', 'constructor', true))).toBe(StandardFonts.Helvetica);
    expect(nameOf(fonts.forText('Hi', 'toString'))).toBe(StandardFonts.Helvetica);
    expect(fontKeyOf('hasOwnProperty')).toBeNull();
    expect(windowsFontFile('__proto__', false, false)).toBeNull();
  });

  it('embeds no Windows face without a loader', async () => {
    setWindowsFontLoader(null);
    const fonts = await embedFonts(await PDFDocument.create(), [text('arial')]);
    expect(nameOf(fonts.forText('Hi', 'arial'))).toBe(StandardFonts.Helvetica);
  });
});

describe('font table', () => {
  it('lists the ten keys in menu order and shows comic in its own CSS list', () => {
    expect(Object.values(FONT_LABELS)).toEqual([
      'Helvetica',
      'Times',
      'Courier',
      'Arial',
      'Calibri',
      'Georgia',
      'Verdana',
      'Segoe UI',
      'Comic Sans',
      'Impact',
    ]);
    expect(FONT_CSS.comic).toBe("'Comic Sans MS', cursive");
  });
});

describe('embedFonts for text beyond the standard encoding', () => {
  const RUN = 'Δ1 Ø 12″ ≈ 3 m → Łódź';
  const embedded = async (annots: Annot[]) => {
    const read = vi.fn(readInstalledFont);
    setWindowsFontLoader(read);
    const fonts = await embedFonts(await PDFDocument.create(), annots);
    return { fonts, files: read.mock.calls.map(([file]) => file) };
  };

  it.each<[string, string | undefined, boolean, boolean, string]>([
    ['Helvetica bold', 'helvetica', true, false, 'DejaVuSans-Bold'],
    ['Times italic', 'times', false, true, 'DejaVuSerif-Italic'],
    ['Courier', 'courier', false, false, 'DejaVuSansMono'],
    ['a family that is no key, bold or not', 'constructor', true, false, 'DejaVuSans'],
    // Georgia's stand-in holds these characters itself.
    ['Georgia', 'georgia', false, false, 'DejaVuSerif'],
  ])('writes a run in %s in its Unicode face', async (_, fontFamily, bold, italic, face) => {
    const { fonts, files } = await embedded([text(fontFamily, bold, italic, RUN)]);
    expect(files.filter((file) => file.startsWith('DejaVu'))).toHaveLength(1);
    expect(nameOf(fonts.forText(RUN, fontFamily, bold, italic))).toContain(face);
  });

  it('keeps the standard face for text the standard encoding holds, and reads no Unicode face for it', async () => {
    const { fonts, files } = await embedded([text('helvetica', false, false, 'Grüße — 5 €')]);
    expect(files).toEqual([]);
    expect(nameOf(fonts.forText('Grüße — 5 €', 'helvetica'))).toBe(StandardFonts.Helvetica);
  });

  it('falls back to the standard face, which writes "?", when the Unicode face cannot be read', async () => {
    setWindowsFontLoader(() => Promise.reject(new Error('No such file')));
    const fonts = await embedFonts(await PDFDocument.create(), [text('times', false, false, RUN)]);
    expect(nameOf(fonts.forText(RUN, 'times'))).toBe(StandardFonts.TimesRoman);
    expect(consoleError.mock.calls[0]![0]).toBe(
      'Could not embed font DejaVuSerif.ttf, falling back',
    );
  });
});
