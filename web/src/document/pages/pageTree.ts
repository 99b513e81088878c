// A document's pages set as the kids of its page tree's root in one pass:
// adding them one at a time walks the tree for each, which on a thousand
// pages took longer than copying them.

import { PDFArray, PDFName, PDFNumber, type PDFDocument, type PDFPage } from '@cantoo/pdf-lib';

interface PageListCache {
  pageCache: { invalidate(): void };
  pageCount: number | undefined;
}

/** Makes `pages`, in this order, the document's page list; nodes they leave out of it stay in memory. */
export function setPageList(lib: PDFDocument, pages: readonly PDFPage[]): void {
  const root = lib.catalog.Pages();
  const rootRef = lib.catalog.get(PDFName.of('Pages'));
  const kids = PDFArray.withContext(lib.context);
  for (const page of pages) {
    if (rootRef) page.node.set(PDFName.of('Parent'), rootRef);
    kids.push(page.ref);
  }
  root.set(PDFName.of('Kids'), kids);
  root.set(PDFName.of('Count'), PDFNumber.of(pages.length));
  // pdf-lib keeps its own page list and count; they must follow the tree it now has.
  const cache = lib as unknown as PageListCache;
  cache.pageCache.invalidate();
  cache.pageCount = undefined;
}
