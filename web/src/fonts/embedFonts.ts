// The fonts of one written document: the twelve standard faces, and the
// Windows faces (as subsets) that its text markups use.

import { StandardFonts, type PDFDocument, type PDFFont } from '@cantoo/pdf-lib';
import type { Annot } from '../markup';
import { FONT_FALLBACK, fontKeyOf, windowsFontFile, type StandardFamily } from './fontTable';
import { windowsFontFiles, windowsFontLoader } from './windowsFontLoader';

/** Keyed by family, bold flag and italic flag: "helvetica:1:0". */
export const STANDARD_FONTS: Readonly<Record<string, StandardFonts>> = {
  'helvetica:0:0': StandardFonts.Helvetica,
  'helvetica:1:0': StandardFonts.HelveticaBold,
  'helvetica:0:1': StandardFonts.HelveticaOblique,
  'helvetica:1:1': StandardFonts.HelveticaBoldOblique,
  'times:0:0': StandardFonts.TimesRoman,
  'times:1:0': StandardFonts.TimesRomanBold,
  'times:0:1': StandardFonts.TimesRomanItalic,
  'times:1:1': StandardFonts.TimesRomanBoldItalic,
  'courier:0:0': StandardFonts.Courier,
  'courier:1:0': StandardFonts.CourierBold,
  'courier:0:1': StandardFonts.CourierOblique,
  'courier:1:1': StandardFonts.CourierBoldOblique,
};

const standardKey = (family: StandardFamily, bold?: boolean, italic?: boolean) =>
  `${family}:${bold ? 1 : 0}:${italic ? 1 : 0}`;

/** The standard face drawn for a key whose Windows face is not embedded; plain Helvetica for no key. */
export function standardFontOf(
  family: string | undefined,
  bold?: boolean,
  italic?: boolean,
): StandardFonts {
  const key = fontKeyOf(family);
  return STANDARD_FONTS[key ? standardKey(FONT_FALLBACK[key], bold, italic) : 'helvetica:0:0']!;
}

export interface FontSet {
  /** The face to draw with; undefined for a family that is no key (pdf-lib then uses Helvetica). */
  get(family: string | undefined, bold?: boolean, italic?: boolean): PDFFont | undefined;
}

const fontkitRegistered = new WeakSet<PDFDocument>();

async function ensureFontkit(doc: PDFDocument): Promise<void> {
  if (fontkitRegistered.has(doc)) return;
  // fontkit is large: it is loaded on the first Windows face, not at start.
  const { default: fontkit } = await import('@cantoo/fontkit');
  doc.registerFontkit(fontkit);
  fontkitRegistered.add(doc);
}

export async function embedFonts(doc: PDFDocument, annots: readonly Annot[]): Promise<FontSet> {
  const standard = new Map<string, PDFFont>();
  for (const [key, name] of Object.entries(STANDARD_FONTS)) {
    standard.set(key, await doc.embedFont(name));
  }

  const windows = new Map<string, PDFFont>();
  const loader = windowsFontLoader();
  if (loader) {
    for (const file of windowsFontFiles(annots)) {
      try {
        const bytes = await loader(file);
        await ensureFontkit(doc);
        windows.set(file, await doc.embedFont(bytes, { subset: true }));
      } catch (error) {
        console.error(`Could not embed font ${file}, falling back`, error);
      }
    }
  }

  return {
    get(family, bold, italic) {
      const key = fontKeyOf(family);
      if (!key) return undefined;
      const file = windowsFontFile(key, bold, italic);
      return (
        (file ? windows.get(file) : undefined) ??
        standard.get(standardKey(FONT_FALLBACK[key], bold, italic))
      );
    },
  };
}

/** Text as the standard encodings can draw it: line feeds and U+0020 to U+00FF; anything else is "?". */
export function pdfSafeText(text: string): string {
  return Array.from(text, (char) => {
    const code = char.codePointAt(0)!;
    return char === '\n' || (code >= 0x20 && code <= 0xff) ? char : '?';
  }).join('');
}
