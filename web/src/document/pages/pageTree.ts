// A document's pages set as its page tree in one pass: adding them one at a
// time walks the tree for each, which on a thousand pages took longer than
// copying them. A new document takes nodes of a few dozen kids: a reader
// finds any page by the nodes' counts, where under the root alone it reads
// every page's object before it shows the first (pdf.js did, for 40-140 ms on
// a thousand pages). An edit keeps the kind of tree the document has, so its
// update holds only the pages and nodes it changed: pages under the root stay
// there, and pages in nodes of that plain kind go into the same nodes again,
// position by position. Any other tree is relinked under the root. An edit
// that keeps the order (a turn, a crop) leaves the tree as it is.

import {
  PDFArray,
  PDFName,
  PDFNumber,
  PDFPageTree,
  PDFRef,
  type PDFDict,
  type PDFDocument,
  type PDFObject,
  type PDFPage,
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
const KIDS = PDFName.of('Kids');
const PLAIN_NODE_KEYS = new Set(['Type', 'Kids', 'Count', 'Parent'].map((key) => PDFName.of(key)));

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
  parent.set(KIDS, array);
  parent.set(PDFName.of('Count'), PDFNumber.of(count));
}

const listedAlready = (lib: PDFDocument, pages: readonly PDFPage[]) => {
  const listed = lib.getPages();
  return listed.length === pages.length && listed.every((page, i) => page.ref === pages[i]!.ref);
};

interface Node {
  node: PDFPageTree;
  ref: PDFRef;
}

/**
 * The nodes below the root, the deepest level first, each level from the left; null when one of them holds more
 * than its kids (inherited entries, say), which an edit does not take over.
 */
function plainNodes(lib: PDFDocument): Node[] | null {
  const levels: Node[][] = [];
  // A node listed twice is taken once: each one taken gets kids of its own.
  const seen = new Set<PDFDict>();
  let level: PDFDict[] = [lib.catalog.Pages()];
  while (level.length > 0) {
    const below: Node[] = [];
    for (const parent of level) {
      for (const ref of parent.lookupMaybe(KIDS, PDFArray)?.asArray() ?? []) {
        const node = lib.context.lookup(ref);
        if (!(ref instanceof PDFRef) || !(node instanceof PDFPageTree) || seen.has(node)) continue;
        if (node.keys().some((key) => !PLAIN_NODE_KEYS.has(key))) return null;
        seen.add(node);
        below.push({ node, ref });
      }
    }
    if (below.length > 0) levels.push(below);
    level = below.map(({ node }) => node);
  }
  return levels.reverse().flat();
}

/**
 * Makes `pages`, in this order, the document's page list: with `kidsPerNode` in a tree of nodes with at most that
 * many kids each, else in a tree of the kind the document has (the tree as it is when it lists them so already).
 * Nodes they leave out of it stay in memory.
 */
export function setPageList(
  lib: PDFDocument,
  pages: readonly PDFPage[],
  kidsPerNode?: number,
): void {
  if (kidsPerNode === undefined && listedAlready(lib, pages)) return;
  const { context } = lib;
  const reused = plainNodes(lib) ?? [];
  const perNode = kidsPerNode ?? (reused.length > 0 ? NEW_TREE_KIDS : Infinity);
  let level: Kid[] = pages.map((page) => ({ node: page.node, ref: page.ref, count: 1 }));
  while (level.length > perNode) {
    const above: Kid[] = [];
    for (let at = 0; at < level.length; at += perNode) {
      const next = reused.shift();
      const node = next?.node ?? PDFPageTree.withContext(context);
      const ref = next?.ref ?? context.register(node);
      const kids = level.slice(at, at + perNode);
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
