// What the objects reachable from some of a document's objects read, for tests
// that compare two documents object for object.

import {
  PDFArray,
  PDFDict,
  PDFRawStream,
  PDFRef,
  PDFStream,
  type PDFContext,
  type PDFObject,
} from '@cantoo/pdf-lib';

/**
 * What the objects reachable from `roots` read, references told apart only by the order they are first met in:
 * two copies read alike when they hold the same objects, shared in the same way.
 */
export function reading(context: PDFContext, roots: readonly PDFObject[]): unknown {
  const met = new Map<PDFRef, number>();
  const read = (object: PDFObject | undefined): unknown => {
    if (object === undefined) return 'missing';
    if (object instanceof PDFRef) {
      const seen = met.get(object);
      if (seen !== undefined) return `#${seen}`;
      met.set(object, met.size);
      return { [`#${met.size - 1}`]: read(context.lookup(object)) };
    }
    if (object instanceof PDFDict) {
      return Object.fromEntries(
        object
          .entries()
          .map(([key, value]) => [key.asString(), read(value)] as const)
          .sort(([a], [b]) => a.localeCompare(b)),
      );
    }
    if (object instanceof PDFArray) return object.asArray().map(read);
    if (object instanceof PDFRawStream) {
      return { stream: read(object.dict), contents: Array.from(object.contents).join(',') };
    }
    if (object instanceof PDFStream) return { stream: object.getContentsString() };
    return `${object.constructor.name} ${object.toString()}`;
  };
  return roots.map(read);
}
