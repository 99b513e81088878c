// The one slot for the function that reads a font file's bytes by name, a
// Windows file or a Unicode face (the application root fills it at start),
// and the files a document's text needs.

import { holdsText, type Annot } from '../markup';
import { textRunsOf } from './markupTextRuns';
import { windowsFontFile } from './fontTable';
import {
  FORM_VALUE_FONT_FILE,
  holdsNonStandardText,
  unicodeFontFile,
  unicodeFontFiles,
} from './textFace';

export type WindowsFontLoader = (fileName: string) => Promise<Uint8Array>;

let loader: WindowsFontLoader | null = null;

export function setWindowsFontLoader(next: WindowsFontLoader | null): void {
  loader = next;
}

export function windowsFontLoader(): WindowsFontLoader | null {
  return loader;
}

/** The Windows font files the text markups use, each once. */
export function windowsFontFiles(annots: readonly Annot[]): string[] {
  const files = new Set<string>();
  for (const annot of annots) {
    if (!holdsText(annot) || !('fontSize' in annot)) continue;
    const file = windowsFontFile(annot.fontFamily, annot.bold, annot.italic);
    if (file) files.add(file);
  }
  return [...files];
}

/** The Unicode face files the markups' text is written in. */
export function markupUnicodeFontFiles(annots: readonly Annot[]): string[] {
  return unicodeFontFiles(textRunsOf(annots));
}

/**
 * The bytes of the Windows and Unicode files the markups' text and the form values need, read here for a writer
 * that cannot read them itself; a file that cannot be read is left out, and falls back when embedded.
 */
export function readWindowsFonts(
  annots: readonly Annot[],
  formValues: unknown = {},
): Promise<Record<string, Uint8Array>> {
  const files = new Set([...windowsFontFiles(annots), ...markupUnicodeFontFiles(annots)]);
  if (holdsNonStandardText(formValues)) files.add(FORM_VALUE_FONT_FILE);
  return readFontFiles(files);
}

/**
 * The Unicode faces a document the program builds needs for the content it is built from (its regular and bold
 * text, its filled form values), read here for the writer; none when the standard faces write all of it. A file
 * that cannot be read is left out: the builder then says which.
 */
export async function readBuilderFonts(content: unknown): Promise<Record<string, Uint8Array>> {
  if (!holdsNonStandardText(content)) return {};
  return readFontFiles(
    new Set([
      unicodeFontFile('helvetica', false, false),
      unicodeFontFile('helvetica', true, false),
      FORM_VALUE_FONT_FILE,
    ]),
  );
}

/** Each file's bytes through the loader; one that cannot be read is left out, and none without a loader. */
async function readFontFiles(files: ReadonlySet<string>): Promise<Record<string, Uint8Array>> {
  const read = loader;
  const fonts: Record<string, Uint8Array> = {};
  if (!read) return fonts;
  for (const file of files) {
    try {
      fonts[file] = await read(file);
    } catch (error) {
      console.error(`Could not read font ${file}`, error);
    }
  }
  return fonts;
}
