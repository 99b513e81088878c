// What a document reads, for tests: the objects reachable from some of its
// objects, to compare two documents object for object, and its pages' text.

import {
  PDFArray,
  PDFDict,
  PDFRawStream,
  PDFRef,
  PDFStream,
  type PDFContext,
  type PDFObject,
} from '@cantoo/pdf-lib';
import type { PDFDocumentProxy } from '../document/pdf';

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

/** Each page's text as pdf.js reads it, its items joined. */
export async function pageTexts(pdf: PDFDocumentProxy): Promise<string[]> {
  const texts: string[] = [];
  for (let i = 1; i <= pdf.numPages; i++) {
    const content = await (await pdf.getPage(i)).getTextContent();
    texts.push(content.items.map((item) => ('str' in item ? item.str : '')).join(''));
  }
  return texts;
}
