// The twelve standard faces the writer embeds, by family and style, and their
// widths from the metrics alone, summed as the writer sums them: a new tab
// measures its text without loading the whole PDF writer.

import { Encodings, Font, FontNames } from '@cantoo/pdf-lib/standard-fonts';
import { FONT_FALLBACK, fontKeyOf, type StandardFamily } from './fontTable';

/** Keyed by family, bold flag and italic flag: "helvetica:1:0". */
export const STANDARD_FONTS: Readonly<Record<string, FontNames>> = {
  'helvetica:0:0': FontNames.Helvetica,
  'helvetica:1:0': FontNames.HelveticaBold,
  'helvetica:0:1': FontNames.HelveticaOblique,
  'helvetica:1:1': FontNames.HelveticaBoldOblique,
  'times:0:0': FontNames.TimesRoman,
  'times:1:0': FontNames.TimesRomanBold,
  'times:0:1': FontNames.TimesRomanItalic,
  'times:1:1': FontNames.TimesRomanBoldItalic,
  'courier:0:0': FontNames.Courier,
  'courier:1:0': FontNames.CourierBold,
  'courier:0:1': FontNames.CourierOblique,
  'courier:1:1': FontNames.CourierBoldOblique,
};

export const standardKey = (family: StandardFamily, bold?: boolean, italic?: boolean) =>
  `${family}:${bold ? 1 : 0}:${italic ? 1 : 0}`;

/** The standard face drawn for a key whose Windows face is not embedded; plain Helvetica for no key. */
export function standardFontOf(
  family: string | undefined,
  bold?: boolean,
  italic?: boolean,
): FontNames {
  const key = fontKeyOf(family);
  return STANDARD_FONTS[key ? standardKey(FONT_FALLBACK[key], bold, italic) : 'helvetica:0:0']!;
}

const QUESTION_MARK = '?'.codePointAt(0)!;

function glyphName(char: string): string {
  const code = char.codePointAt(0)!;
  // The writer draws a character its encoding lacks as "?".
  const encoded = Encodings.WinAnsi.canEncodeUnicodeCodePoint(code) ? code : QUESTION_MARK;
  return Encodings.WinAnsi.encodeUnicodeCodePoint(encoded).name;
}

export interface StandardFace {
  widthOfTextAtSize(text: string, size: number): number;
}

const faces = new Map<FontNames, StandardFace>();

/** A standard face measuring as the writer does: each glyph's advance (250 when it has none) and its kerning with the next. */
export function standardFace(name: FontNames): StandardFace {
  let face = faces.get(name);
  if (face) return face;
  const font = Font.load(name);
  face = {
    widthOfTextAtSize(text, size) {
      const glyphs = Array.from(text, glyphName);
      let width = 0;
      glyphs.forEach((glyph, index) => {
        const next = glyphs[index + 1];
        width +=
          (font.getWidthOfGlyph(glyph) || 250) +
          (next ? font.getXAxisKerningForPair(glyph, next) || 0 : 0);
      });
      // Scaled as the writer scales, for the same rounding.
      return width * (size / 1000);
    },
  };
  faces.set(name, face);
  return face;
}
