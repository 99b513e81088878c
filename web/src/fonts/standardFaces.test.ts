import { StandardFontEmbedder } from '@cantoo/pdf-lib';
import { describe, expect, it } from 'vitest';
import { STANDARD_FONTS, standardFace } from './standardFaces';

const TEXTS = [
  '',
  'Line one of two',
  // Kerned pairs.
  'AVATAR Ty. We’re "Yo" LT',
  // The encoding's characters beyond ASCII.
  'Grüße ½ © — „quotes” … 5 € ™ Œuvre',
  // Characters the encoding lacks are written as "?".
  'Pipe Δ 12 中文 😀',
  'tab\there\nnext',
];

describe('standardFace', () => {
  it.each(Object.values(STANDARD_FONTS))('measures %s exactly as the writer does', (name) => {
    const writer = StandardFontEmbedder.for(name);
    for (const text of TEXTS) {
      for (const size of [1, 11.5, 12, 72]) {
        expect(standardFace(name).widthOfTextAtSize(text, size), `${text} at ${size}`).toBe(
          writer.widthOfTextAtSize(text, size),
        );
      }
    }
  });
});
