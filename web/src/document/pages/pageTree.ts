// A document's pages set as its page tree in one pass: adding them one at a
// time walks the tree for each, which on a thousand pages took longer than
// copying them. Edits relink the pages under the root, where a file's pages
// mostly are, so an update holds only the pages it changed. A new document
// takes nodes of a few dozen kids instead: a reader finds any page by the
// nodes' counts, where under the root alone it reads every page's object
// before it shows the first (pdf.js did, for 40-140 ms on a thousand pages).

import {
  PDFArray,
  PDFName,
  PDFNumber,
  PDFPageTree,
  type PDFDict,
  type PDFDocument,
  type PDFObject,
  type PDFPage,
  type PDFRef,
} from '@cantoo/pdf-lib';

/** Kids per node of the tree a new document is given. */
export const NEW_TREE_KIDS = 32;

interface PageListCache {
  pageCache: { invalidate(): void };
  pageCount: number | undefined;
}

interface Kid {
  node: PDFDict;
  ref: PDFRef;
  count: number;
}

const PARENT = PDFName.of('Parent');

function link(
  lib: PDFDocument,
  parent: PDFDict,
  parentRef: PDFObject | undefined,
  kids: readonly Kid[],
) {
  const array = PDFArray.withContext(lib.context);
  let count = 0;
  for (const kid of kids) {
    if (parentRef) kid.node.set(PARENT, parentRef);
    array.push(kid.ref);
    count += kid.count;
  }
  parent.set(PDFName.of('Kids'), array);
  parent.set(PDFName.of('Count'), PDFNumber.of(count));
}

/**
 * Makes `pages`, in this order, the document's page list: the kids of the root, or with `kidsPerNode` a tree of
 * nodes with at most that many kids each. Nodes they leave out of it stay in memory.
 */
export function setPageList(
  lib: PDFDocument,
  pages: readonly PDFPage[],
  kidsPerNode = Infinity,
): void {
  const { context } = lib;
  let level: Kid[] = pages.map((page) => ({ node: page.node, ref: page.ref, count: 1 }));
  while (level.length > kidsPerNode) {
    const above: Kid[] = [];
    for (let at = 0; at < level.length; at += kidsPerNode) {
      const node = PDFPageTree.withContext(context);
      const ref = context.register(node);
      const kids = level.slice(at, at + kidsPerNode);
      link(lib, node, ref, kids);
      above.push({ node, ref, count: node.Count().asNumber() });
    }
    level = above;
  }
  link(lib, lib.catalog.Pages(), lib.catalog.get(PDFName.of('Pages')), level);
  // pdf-lib keeps its own page list and count; they must follow the tree it now has.
  const cache = lib as unknown as PageListCache;
  cache.pageCache.invalidate();
  cache.pageCount = undefined;
}
