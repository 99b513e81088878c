// The fonts of one written document: the twelve standard faces, the Windows
// faces (as subsets) that its text markups use, and the Unicode faces (as
// subsets) for the runs the standard faces cannot write.

import { StandardFonts, type PDFDocument, type PDFFont } from '@cantoo/pdf-lib';
import type { Annot } from '../markup';
import { DEFAULT_FONT_KEY, FONT_FALLBACK, fontKeyOf, windowsFontFile } from './fontTable';
import { STANDARD_FONTS, standardKey } from './standardFaces';
import {
  FORM_VALUE_FONT_FILE,
  holdsNonStandardText,
  standardEncodes,
  unicodeFontFile,
} from './textFace';
import { markupUnicodeFontFiles, windowsFontFiles, windowsFontLoader } from './windowsFontLoader';

export interface FontSet {
  /** The face that writes this run of text in the family and style; a family that is no key is Helvetica. */
  forText(text: string, family: string | undefined, bold?: boolean, italic?: boolean): PDFFont;
}

const fontkitRegistered = new WeakSet<PDFDocument>();

async function ensureFontkit(doc: PDFDocument): Promise<void> {
  if (fontkitRegistered.has(doc)) return;
  // fontkit is large: it is loaded on the first embedded face, not at start.
  const { default: fontkit } = await import('@cantoo/fontkit');
  doc.registerFontkit(fontkit);
  fontkitRegistered.add(doc);
}

async function embedFontFile(doc: PDFDocument, file: string): Promise<PDFFont> {
  const loader = windowsFontLoader();
  if (!loader) throw new Error('No font files can be read here');
  const bytes = await loader(file);
  await ensureFontkit(doc);
  return doc.embedFont(bytes, { subset: true });
}

/** Each file that can be read, embedded as a subset; one that cannot is left out, and its text falls back. */
async function embedFontFiles(doc: PDFDocument, files: readonly string[]) {
  const embedded = new Map<string, PDFFont>();
  // Where no font files can be read, every face is a standard one.
  if (!windowsFontLoader()) return embedded;
  for (const file of files) {
    try {
      embedded.set(file, await embedFontFile(doc, file));
    } catch (error) {
      console.error(`Could not embed font ${file}, falling back`, error);
    }
  }
  return embedded;
}

export async function embedFonts(doc: PDFDocument, annots: readonly Annot[]): Promise<FontSet> {
  // Each standard face is embedded when first written: most documents write one or two of the twelve.
  const standard = new Map<string, PDFFont>();
  const standardFace = (key: string): PDFFont => {
    let font = standard.get(key);
    if (!font) {
      // The metrics' names are pdf-lib's own, under another enum.
      font = doc.embedStandardFont(STANDARD_FONTS[key] as string as StandardFonts);
      standard.set(key, font);
    }
    return font;
  };
  const windows = await embedFontFiles(doc, windowsFontFiles(annots));
  const unicode = await embedFontFiles(doc, markupUnicodeFontFiles(annots));

  return {
    forText(text, family, bold, italic) {
      const key = fontKeyOf(family);
      // A family that is no key is written in plain Helvetica, whatever its flags.
      const [face, b, i] = key ? [key, bold, italic] : [DEFAULT_FONT_KEY, false, false];
      const file = windowsFontFile(face, b, i);
      const own = file ? windows.get(file) : undefined;
      if (own) return own;
      const fallback = standardFace(standardKey(FONT_FALLBACK[face], b, i));
      if (standardEncodes(text)) return fallback;
      return unicode.get(unicodeFontFile(face, b, i)) ?? fallback;
    },
  };
}

/** A builder's face: the standard one, and for a run the standard one cannot write, its Unicode face. */
export interface TextFace {
  fontFor(text: string): PDFFont;
  widthOfTextAtSize(text: string, size: number): number;
}

function textFace(standard: PDFFont, unicode: PDFFont | null): TextFace {
  const fontFor = (text: string) => (unicode && !standardEncodes(text) ? unicode : standard);
  return {
    fontFor,
    widthOfTextAtSize: (text, size) => fontFor(text).widthOfTextAtSize(text, size),
  };
}

export interface BuilderFonts {
  regular: TextFace;
  bold: TextFace;
}

async function embedUnicodeFace(doc: PDFDocument, bold: boolean): Promise<PDFFont> {
  const file = unicodeFontFile('helvetica', bold, false);
  try {
    return await embedFontFile(doc, file);
  } catch (error) {
    throw new Error(
      `The font for text beyond Latin-1 (${file}) could not be read: ${error instanceof Error ? error.message : String(error)}`,
      { cause: error },
    );
  }
}

/**
 * Plain DejaVu Sans for form values beyond the standard encoding; null when
 * no value needs it, or when it cannot be read (the values then show "?",
 * their text kept whole in the fields).
 */
export async function embedFormValueFace(
  doc: PDFDocument,
  values: unknown,
): Promise<PDFFont | null> {
  if (!holdsNonStandardText(values) || !windowsFontLoader()) return null;
  try {
    return await embedFontFile(doc, FORM_VALUE_FONT_FILE);
  } catch (error) {
    console.error(`Could not embed font ${FORM_VALUE_FONT_FILE}, falling back`, error);
    return null;
  }
}

/**
 * Helvetica and Helvetica Bold for a document the program builds, each with
 * its Unicode face when any text of the content it is built from needs one.
 */
export async function embedBuilderFonts(doc: PDFDocument, content: unknown): Promise<BuilderFonts> {
  const regular = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  if (!holdsNonStandardText(content)) {
    return { regular: textFace(regular, null), bold: textFace(bold, null) };
  }
  return {
    regular: textFace(regular, await embedUnicodeFace(doc, false)),
    bold: textFace(bold, await embedUnicodeFace(doc, true)),
  };
}
