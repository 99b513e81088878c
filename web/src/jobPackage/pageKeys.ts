// Each page of a package names what it shows (the cover, a divider, page 3 of a document, a set of photos), so
// that a rebuild which moves, adds or drops pages can move the tab's markups with their pages.

import { PDFDocument, PDFHexString, PDFName, PDFString, type PDFPage } from '@cantoo/pdf-lib';

const PAGE_KEY = PDFName.of('KorvenastPackagePage');

export const pageKeys = {
  cover: () => 'cover',
  contents: (n: number) => `contents:${n}`,
  divider: (section: string) => `divider:${section}`,
  document: (path: string, page: number) => `page:${page}:${path}`,
  // The layout and orientation are part of it: the same photos laid out anew are another page.
  photos: (layout: string, orientation: string, ids: readonly string[]) =>
    `photos:${layout}:${orientation}:${ids.join('\n')}`,
};

export function markPackagePage(page: PDFPage, key: string): void {
  page.node.set(PAGE_KEY, PDFHexString.fromText(key));
}

/** Each page's key in page order; an empty text for a page without one. */
export async function packagePageKeys(bytes: Uint8Array): Promise<string[]> {
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  return doc.getPages().map((page) => {
    const key = page.node.get(PAGE_KEY);
    return key instanceof PDFHexString || key instanceof PDFString ? key.decodeText() : '';
  });
}

/** Old page number to new (both from 1) for every old page whose key the new pages still hold. */
export function pageMoves(
  before: readonly string[],
  after: readonly string[],
): Map<number, number> {
  const next = new Map<string, number>();
  after.forEach((key, i) => {
    if (key !== '' && !next.has(key)) next.set(key, i + 1);
  });
  const moves = new Map<number, number>();
  before.forEach((key, i) => {
    const page = next.get(key);
    if (page !== undefined) moves.set(i + 1, page);
  });
  return moves;
}
