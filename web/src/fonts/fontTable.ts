// The ten font keys that markup text names its typeface by: display names,
// the CSS lists for the screen, the Windows TrueType files behind each key
// when a PDF is written, and the standard family that stands in for them.

export const FONT_KEYS = [
  'helvetica',
  'times',
  'courier',
  'arial',
  'calibri',
  'georgia',
  'verdana',
  'segoeui',
  'comic',
  'impact',
] as const;

export type FontKey = (typeof FONT_KEYS)[number];
export type StandardFamily = 'helvetica' | 'times' | 'courier';

export const DEFAULT_FONT_KEY: FontKey = 'helvetica';

/** Display names, in menu order. */
export const FONT_LABELS: Readonly<Record<FontKey, string>> = {
  helvetica: 'Helvetica',
  times: 'Times',
  courier: 'Courier',
  arial: 'Arial',
  calibri: 'Calibri',
  georgia: 'Georgia',
  verdana: 'Verdana',
  segoeui: 'Segoe UI',
  comic: 'Comic Sans',
  impact: 'Impact',
};

/** Used unchanged for every on-screen rendering of markup text. */
export const FONT_CSS: Readonly<Record<FontKey, string>> = {
  helvetica: 'Helvetica, Arial, sans-serif',
  times: "'Times New Roman', Times, serif",
  courier: "'Courier New', Courier, monospace",
  arial: 'Arial, sans-serif',
  calibri: 'Calibri, sans-serif',
  georgia: 'Georgia, serif',
  verdana: 'Verdana, sans-serif',
  segoeui: "'Segoe UI', sans-serif",
  comic: "'Comic Sans MS', cursive",
  impact: 'Impact, sans-serif',
};

type FaceFiles = readonly [regular: string, bold: string, italic: string, boldItalic: string];

/** Regular, bold, italic and bold italic; the standard families have none. */
export const WINDOWS_FONT_FILES: Readonly<Partial<Record<FontKey, FaceFiles>>> = {
  arial: ['arial.ttf', 'arialbd.ttf', 'ariali.ttf', 'arialbi.ttf'],
  calibri: ['calibri.ttf', 'calibrib.ttf', 'calibrii.ttf', 'calibriz.ttf'],
  georgia: ['georgia.ttf', 'georgiab.ttf', 'georgiai.ttf', 'georgiaz.ttf'],
  verdana: ['verdana.ttf', 'verdanab.ttf', 'verdanai.ttf', 'verdanaz.ttf'],
  segoeui: ['segoeui.ttf', 'segoeuib.ttf', 'segoeuii.ttf', 'segoeuiz.ttf'],
  comic: ['comic.ttf', 'comicbd.ttf', 'comici.ttf', 'comicz.ttf'],
  impact: ['impact.ttf', 'impact.ttf', 'impact.ttf', 'impact.ttf'],
};

/** The standard family drawn when the key's Windows face is not embedded. */
export const FONT_FALLBACK: Readonly<Record<FontKey, StandardFamily>> = {
  helvetica: 'helvetica',
  times: 'times',
  courier: 'courier',
  arial: 'helvetica',
  calibri: 'helvetica',
  georgia: 'times',
  verdana: 'helvetica',
  segoeui: 'helvetica',
  comic: 'helvetica',
  impact: 'helvetica',
};

/**
 * The key a stored family names, or null for a text that is no key. Looked up
 * as an own property, so a family such as "constructor" is no key.
 */
export function fontKeyOf(family: string | undefined): FontKey | null {
  const key = family ?? DEFAULT_FONT_KEY;
  return Object.hasOwn(FONT_FALLBACK, key) ? (key as FontKey) : null;
}

/** Index into a key's four files: (1 when bold) + (2 when italic). */
export function fontStyleIndex(
  bold: boolean | undefined,
  italic: boolean | undefined,
): 0 | 1 | 2 | 3 {
  return ((bold ? 1 : 0) + (italic ? 2 : 0)) as 0 | 1 | 2 | 3;
}

/** The Windows file of a face, or null for the standard families and unknown keys. */
export function windowsFontFile(
  family: string | undefined,
  bold: boolean | undefined,
  italic: boolean | undefined,
): string | null {
  const key = fontKeyOf(family);
  const files = key ? WINDOWS_FONT_FILES[key] : undefined;
  return files ? files[fontStyleIndex(bold, italic)] : null;
}
