import { describe, expect, it } from 'vitest';
import { sortDroppedPaths } from './drops';

describe('sortDroppedPaths', () => {
  it('tells PDFs from pictures (HEIC photos too, to refuse them with a message) by their ending, letter case ignored, and leaves the rest out', () => {
    expect(
      sortDroppedPaths([
        '/a/Plan.PDF',
        '/a/site.JPG',
        '/a/x.png',
        '/a/IMG_1.HEIC',
        '/a/notes.docx',
        '/a/pdf',
      ]),
    ).toEqual({
      pdfs: ['/a/Plan.PDF'],
      images: ['/a/site.JPG', '/a/x.png', '/a/IMG_1.HEIC'],
    });
  });
});
