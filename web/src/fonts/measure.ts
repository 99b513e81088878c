// Text measured with the faces the PDF writer embeds, with the writer's own
// width functions, so that what wraps on screen wraps the same in the file.
// The web view's canvas is no use here: its hinted advances run some 2 %
// wider than the fonts' own. A Windows face is read on first use; until it
// has come, and for good when it cannot be read, its standard fallback
// measures for it, as the writer then draws with that fallback too.

import { CustomFontEmbedder, StandardFontEmbedder, type StandardFonts } from '@cantoo/pdf-lib';
import { wrapLines, type TextMeasure } from '../markup/wrap';
import { pdfSafeText, standardFontOf } from './embedFonts';
import { windowsFontFile } from './fontTable';
import { windowsFontLoader } from './windowsFontLoader';

interface Face {
  widthOfTextAtSize(text: string, size: number): number;
}

type StandardFontName = Parameters<typeof StandardFontEmbedder.for>[0];

const standardFaces = new Map<StandardFonts, Face>();
/** By Windows file name: the face once read, null when it could not be. */
const windowsFaces = new Map<string, Face | null>();
const windowsLoads = new Map<string, Promise<void>>();

let facesVersion = 0;
const listeners = new Set<() => void>();

function standardFace(name: StandardFonts): Face {
  let face = standardFaces.get(name);
  if (!face) {
    // The same names as pdf-lib's own table of the standard fonts.
    face = StandardFontEmbedder.for(name as unknown as StandardFontName);
    standardFaces.set(name, face);
  }
  return face;
}

function loadWindowsFace(file: string): Promise<void> {
  const started = windowsLoads.get(file);
  if (started) return started;
  const read = windowsFontLoader();
  const load = (async () => {
    try {
      if (!read) throw new Error('No Windows fonts on this platform');
      const bytes = await read(file);
      const { default: fontkit } = await import('@cantoo/fontkit');
      windowsFaces.set(file, await CustomFontEmbedder.for(fontkit, bytes));
    } catch {
      windowsFaces.set(file, null);
    }
    facesVersion++;
    for (const listener of listeners) listener();
  })();
  windowsLoads.set(file, load);
  return load;
}

/**
 * Settles once the face the writer embeds for this style measures: at once
 * for the standard families, after its file was read for a Windows face.
 */
export function loadTextFace(
  family: string | undefined,
  bold = false,
  italic = false,
): Promise<void> {
  const file = windowsFontFile(family, bold, italic);
  return file ? loadWindowsFace(file) : Promise.resolve();
}

/** Raised whenever a Windows face has come (or failed): text measured before may now measure otherwise. */
export function textFacesVersion(): number {
  return facesVersion;
}

export function onTextFacesChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function faceOf(family: string | undefined, bold: boolean, italic: boolean): Face {
  const file = windowsFontFile(family, bold, italic);
  if (file) {
    const face = windowsFaces.get(file);
    if (face) return face;
    if (face === undefined) void loadWindowsFace(file);
  }
  return standardFace(standardFontOf(family, bold, italic));
}

export function measureTextWidth(
  text: string,
  size: number,
  family: string | undefined,
  bold = false,
  italic = false,
): number {
  return faceOf(family, bold, italic).widthOfTextAtSize(pdfSafeText(text), size);
}

/** The text with line breaks where it wraps at maxWidth. */
export function wrapText(
  text: string,
  maxWidth: number,
  size: number,
  family: string | undefined,
  bold = false,
  italic = false,
): string {
  return wrapLines(text, maxWidth, (line) =>
    measureTextWidth(line, size, family, bold, italic),
  ).join('\n');
}

interface TextFaceStyle {
  fontSize: number;
  fontFamily?: string;
  bold?: boolean;
  italic?: boolean;
}

/** The measure of a text style, once the face it is written in has come. */
export async function faceMeasure(style: TextFaceStyle): Promise<TextMeasure> {
  const { fontSize, fontFamily, bold = false, italic = false } = style;
  await loadTextFace(fontFamily, bold, italic);
  return (line) => measureTextWidth(line, fontSize, fontFamily, bold, italic);
}
