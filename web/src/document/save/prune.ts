// Drops every object nothing reachable from the trailer refers to: deleted
// pages, stripped annotations, scratch drawing pages and old sidecars would
// otherwise travel on in every saved file.

import {
  PDFArray,
  PDFDict,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFObject,
} from '@cantoo/pdf-lib';

function reachableRefs(doc: PDFDocument): Set<PDFRef> {
  const { context } = doc;
  const seen = new Set<PDFRef>();
  const pending: PDFObject[] = [];
  const { Root, Info, Encrypt } = context.trailerInfo;
  for (const start of [Root, Info, Encrypt]) if (start) pending.push(start);

  while (pending.length > 0) {
    const object = pending.pop()!;
    if (object instanceof PDFRef) {
      if (seen.has(object)) continue;
      seen.add(object);
      const target = context.lookup(object);
      if (target) pending.push(target);
    } else if (object instanceof PDFDict) {
      for (const [, value] of object.entries()) pending.push(value);
    } else if (object instanceof PDFArray) {
      for (let i = 0; i < object.size(); i++) pending.push(object.get(i));
    } else if (object instanceof PDFStream) {
      pending.push(object.dict);
    }
  }
  return seen;
}

/**
 * Embeds what the document still holds back (fonts, images, attachments) so
 * that their objects count, then deletes the unreachable ones.
 */
export async function pruneUnreferenced(doc: PDFDocument): Promise<void> {
  await doc.flush();
  const keep = reachableRefs(doc);
  for (const [ref] of doc.context.enumerateIndirectObjects()) {
    if (!keep.has(ref)) doc.context.delete(ref);
  }
}
