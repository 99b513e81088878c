// Pages of a parsed source copied into another document, for a merge. What the
// library's own page copy writes, at a fraction of its cost: each object
// reachable from the pages is copied once (a reference map per call), built
// straight from the source's entries rather than cloned and then set again,
// and stream contents are shared, not duplicated: neither document changes
// the bytes of a stream in place. Names, numbers, strings and references
// never change once made, so they are shared too.

import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFPage,
  PDFPageLeaf,
  PDFRawStream,
  PDFRef,
  PDFStream,
  type PDFContext,
  type PDFDocument,
  type PDFObject,
} from '@cantoo/pdf-lib';

const PARENT = PDFName.of('Parent');
const INHERITABLE = PDFPageLeaf.InheritableEntries.map((key) => PDFName.of(key));

/** The pages of `source` at the zero-based `indices` (repeats allowed), copied into `out` and not yet listed there. */
export function copyPages(
  out: PDFDocument,
  source: PDFDocument,
  indices: readonly number[],
): PDFPage[] {
  const from = source.context;
  const to: PDFContext = out.context;
  const copied = new Map<PDFRef, PDFRef>();

  const copy = (object: PDFObject): PDFObject => {
    if (object instanceof PDFRef) {
      let ref = copied.get(object);
      if (ref === undefined) {
        ref = to.nextRef();
        copied.set(object, ref);
        const value = from.lookup(object);
        if (value !== undefined) to.assign(ref, copy(value));
      }
      return ref;
    }
    if (object instanceof PDFPageLeaf) return copyPage(object);
    if (object instanceof PDFDict) return PDFDict.fromMapWithContext(copyEntries(object), to);
    if (object instanceof PDFArray) {
      const array = PDFArray.withContext(to);
      for (const item of object.asArray()) array.push(copy(item));
      return array;
    }
    if (object instanceof PDFRawStream) {
      return PDFRawStream.of(
        PDFDict.fromMapWithContext(copyEntries(object.dict), to),
        object.contents,
      );
    }
    if (object instanceof PDFStream) {
      const stream = object.clone(to);
      for (const [key, value] of object.dict.entries()) stream.dict.set(key, copy(value));
      return stream;
    }
    return object;
  };
  const copyEntries = (dict: PDFDict) => {
    const copies = new Map<PDFName, PDFObject>();
    for (const [key, value] of dict.entries()) copies.set(key, copy(value));
    return copies;
  };
  // A page, wherever it is reached from, takes along what it inherits from the tree above it; the tree stays out.
  const copyPage = (page: PDFPageLeaf): PDFPageLeaf => {
    const leaf = page.clone(to);
    for (const key of INHERITABLE) {
      if (leaf.has(key)) continue;
      const inherited = page.getInheritableAttribute(key);
      if (inherited !== undefined) leaf.set(key, inherited);
    }
    leaf.delete(PARENT);
    for (const [key, value] of leaf.entries()) leaf.set(key, copy(value));
    return leaf;
  };

  const pages = source.getPages();
  return indices.map((index) => {
    const leaf = copyPage(pages[index]!.node);
    return PDFPage.of(leaf, to.register(leaf), out);
  });
}
