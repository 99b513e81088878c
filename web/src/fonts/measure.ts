// Text measured with the faces the PDF writer embeds, as the writer measures
// them, so that what wraps on screen wraps the same in the file.
// The web view's canvas is no use here: its hinted advances run some 2 %
// wider than the fonts' own. A Windows face is read on first use; until it
// has come, and for good when it cannot be read, its standard fallback
// measures for it, as the writer then draws with that fallback too. A run the
// standard faces cannot write measures with its Unicode face the same way.

import { wrapLines, type TextMeasure } from '../markup/wrap';
import { windowsFontFile } from './fontTable';
import { standardFace, standardFontOf } from './standardFaces';
import { pdfSafeText, standardEncodes, unicodeFontFile } from './textFace';
import { windowsFontLoader } from './windowsFontLoader';

interface Face {
  widthOfTextAtSize(text: string, size: number): number;
}

/** By font file name: the face once read, null when it could not be. */
const fileFaces = new Map<string, Face | null>();
const fileLoads = new Map<string, Promise<void>>();

let facesVersion = 0;
const listeners = new Set<() => void>();

function loadFileFace(file: string): Promise<void> {
  const started = fileLoads.get(file);
  if (started) return started;
  const read = windowsFontLoader();
  const load = (async () => {
    try {
      if (!read) throw new Error('No font files can be read here');
      const bytes = await read(file);
      // The writer's code comes with the first such face, as fontkit does.
      const [{ default: fontkit }, { CustomFontEmbedder }] = await Promise.all([
        import('@cantoo/fontkit'),
        import('@cantoo/pdf-lib'),
      ]);
      fileFaces.set(file, await CustomFontEmbedder.for(fontkit, bytes));
    } catch {
      fileFaces.set(file, null);
    }
    facesVersion++;
    for (const listener of listeners) listener();
  })();
  fileLoads.set(file, load);
  return load;
}

/** The font file the writer embeds for a run in this style, or null for a standard face. */
function runFontFile(run: string, family: string | undefined, bold: boolean, italic: boolean) {
  const own = windowsFontFile(family, bold, italic);
  if (own && fileFaces.get(own) !== null) return own;
  if (standardEncodes(run)) return null;
  return unicodeFontFile(family, bold, italic);
}

/**
 * Settles once the face the writer embeds for this style (and run, when
 * given) measures: at once for the standard faces, after its file was read
 * for a Windows or Unicode face.
 */
export async function loadTextFace(
  family: string | undefined,
  bold = false,
  italic = false,
  run = '',
): Promise<void> {
  const own = windowsFontFile(family, bold, italic);
  if (own) await loadFileFace(own);
  const file = runFontFile(run, family, bold, italic);
  if (file) await loadFileFace(file);
}

/** Raised whenever a Windows or Unicode face has come (or failed): text measured before may now measure otherwise. */
export function textFacesVersion(): number {
  return facesVersion;
}

export function onTextFacesChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function faceOf(run: string, family: string | undefined, bold: boolean, italic: boolean): Face {
  const file = runFontFile(run, family, bold, italic);
  if (file) {
    const face = fileFaces.get(file);
    if (face) return face;
    if (face === undefined) void loadFileFace(file);
  }
  return standardFace(standardFontOf(family, bold, italic));
}

/** The width of a text in a style; `run` is the whole run it is a line of, whose face it is written in. */
export function measureTextWidth(
  text: string,
  size: number,
  family: string | undefined,
  bold = false,
  italic = false,
  run = text,
): number {
  return faceOf(run, family, bold, italic).widthOfTextAtSize(pdfSafeText(text), size);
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
    measureTextWidth(line, size, family, bold, italic, text),
  ).join('\n');
}

interface TextFaceStyle {
  fontSize: number;
  fontFamily?: string;
  bold?: boolean;
  italic?: boolean;
}

/** The measure of the lines of a run in a text style, once the face it is written in has come. */
export async function faceMeasure(style: TextFaceStyle, run: string): Promise<TextMeasure> {
  const { fontSize, fontFamily, bold = false, italic = false } = style;
  await loadTextFace(fontFamily, bold, italic, run);
  return (line) => measureTextWidth(line, fontSize, fontFamily, bold, italic, run);
}
