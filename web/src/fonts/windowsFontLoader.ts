// The one slot for the function that reads a Windows font file's bytes (the
// application root fills it at start), and the files a document's text needs.

import { holdsText, type Annot } from '../markup';
import { windowsFontFile } from './fontTable';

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

/**
 * The bytes of those files, read here for a writer that cannot read them
 * itself; a file that cannot be read is left out, and falls back when embedded.
 */
export async function readWindowsFonts(
  annots: readonly Annot[],
): Promise<Record<string, Uint8Array>> {
  const read = loader;
  const fonts: Record<string, Uint8Array> = {};
  if (!read) return fonts;
  for (const file of windowsFontFiles(annots)) {
    try {
      fonts[file] = await read(file);
    } catch (error) {
      console.error(`Could not read font ${file}`, error);
    }
  }
  return fonts;
}
