// Which face writes a run of text into a PDF. A run that the standard
// encoding holds keeps its standard face, so what was written before is
// written the same; a run with any other character is written whole in a
// Unicode face of the same family and style, so that its lines measure with
// the face that draws them.

import { FONT_FALLBACK, fontKeyOf, fontStyleIndex, type StandardFamily } from './fontTable';

// The characters of the standard fonts' encoding beyond Latin-1's printable ones.
const WIN_ANSI_EXTRAS = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ');

const isControl = (code: number) => code < 0x20 || (code >= 0x7f && code < 0xa0);

/** Whether the standard fonts write every character; control characters print as "?" in any face and do not count. */
export function standardEncodes(text: string): boolean {
  for (const char of text) {
    const code = char.codePointAt(0)!;
    if (isControl(code) || (code >= 0x20 && code <= 0xff) || WIN_ANSI_EXTRAS.has(char)) continue;
    return false;
  }
  return true;
}

/** Text as any face can draw it: line feeds kept, other control characters as "?". */
export function pdfSafeText(text: string): string {
  return Array.from(text, (char) =>
    char !== '\n' && isControl(char.codePointAt(0)!) ? '?' : char,
  ).join('');
}

type FaceFiles = readonly [regular: string, bold: string, italic: string, boldItalic: string];

/** The Unicode face of each standard family, by the file name the font loader reads. */
const UNICODE_FONT_FILES: Readonly<Record<StandardFamily, FaceFiles>> = {
  helvetica: [
    'DejaVuSans.ttf',
    'DejaVuSans-Bold.ttf',
    'DejaVuSans-Oblique.ttf',
    'DejaVuSans-BoldOblique.ttf',
  ],
  times: [
    'DejaVuSerif.ttf',
    'DejaVuSerif-Bold.ttf',
    'DejaVuSerif-Italic.ttf',
    'DejaVuSerif-BoldItalic.ttf',
  ],
  courier: [
    'DejaVuSansMono.ttf',
    'DejaVuSansMono-Bold.ttf',
    'DejaVuSansMono-Oblique.ttf',
    'DejaVuSansMono-BoldOblique.ttf',
  ],
};

export const ALL_UNICODE_FONT_FILES: readonly string[] = Object.values(UNICODE_FONT_FILES).flat();

/** The Unicode face standing in for a font key's standard face; plain Helvetica's for a family that is no key. */
export function unicodeFontFile(
  family: string | undefined,
  bold: boolean | undefined,
  italic: boolean | undefined,
): string {
  const key = fontKeyOf(family);
  return key
    ? UNICODE_FONT_FILES[FONT_FALLBACK[key]][fontStyleIndex(bold, italic)]
    : UNICODE_FONT_FILES.helvetica[0];
}

/** The face form values are drawn in when Helvetica cannot write them. */
export const FORM_VALUE_FONT_FILE = UNICODE_FONT_FILES.helvetica[0];

export interface TextRun {
  text: string;
  family?: string;
  bold?: boolean;
  italic?: boolean;
}

/** The Unicode face files these runs are written in, each once. */
export function unicodeFontFiles(runs: Iterable<TextRun>): string[] {
  const files = new Set<string>();
  for (const run of runs) {
    if (!standardEncodes(run.text)) files.add(unicodeFontFile(run.family, run.bold, run.italic));
  }
  return [...files];
}

/** Whether any text within the value (its strings, in arrays and objects, at any depth) needs a Unicode face. */
export function holdsNonStandardText(value: unknown): boolean {
  if (typeof value === 'string') return !standardEncodes(value);
  if (value === null || typeof value !== 'object' || ArrayBuffer.isView(value)) return false;
  const items = Array.isArray(value) ? value : Object.values(value);
  return items.some(holdsNonStandardText);
}
