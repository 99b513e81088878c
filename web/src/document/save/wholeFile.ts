// A document made here (never a loaded or encrypted one) written whole, in
// the layout the library's save with object streams gives: the same objects
// kept out of object streams, the rest packed fifty to a stream. Its own
// cross-reference stream cost grows with the square of the objects (each
// entry is placed by a search from the start) and its encoding took as long
// again; here the entries are made in order, the section is written
// unfiltered as updates are, and every piece goes once into one buffer.

import {
  PDFCatalog,
  PDFDict,
  PDFInvalidObject,
  PDFName,
  PDFObjectStream,
  PDFPageLeaf,
  PDFPageTree,
  PDFStream,
  type PDFDocument,
  type PDFObject,
  type PDFRef,
} from '@cantoo/pdf-lib';
import { Appender, streamSection, trailerEntries, type Entry } from './update';

const OBJECTS_PER_STREAM = 50;

const standsAlone = (ref: PDFRef, object: PDFObject) =>
  object instanceof PDFStream ||
  object instanceof PDFInvalidObject ||
  object instanceof PDFCatalog ||
  object instanceof PDFPageTree ||
  object instanceof PDFPageLeaf ||
  ref.generationNumber !== 0 ||
  (object instanceof PDFDict && object.lookup(PDFName.of('Type')) === PDFName.of('Sig'));

export async function wholeFileBytes(doc: PDFDocument): Promise<Uint8Array> {
  // Fonts, images and attached files are written into the document only here.
  await doc.flush();
  const { context } = doc;
  const out = new Appender(0);
  out.add(`${context.header.toString()}\n\n`);
  const entries: Entry[] = [{ number: 0, generation: 65535, offset: 0, free: true }];
  const add = (number: number, generation: number, object: PDFObject) => {
    entries.push({ number, generation, offset: out.length });
    out.add(`${number} ${generation} obj\n`);
    out.add(object);
    out.add('\nendobj\n\n');
  };
  const packed: [PDFRef, PDFObject][] = [];
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    if (standsAlone(ref, object)) add(ref.objectNumber, ref.generationNumber, object);
    else packed.push([ref, object]);
  }
  let next = context.largestObjectNumber + 1;
  for (let at = 0; at < packed.length; at += OBJECTS_PER_STREAM) {
    const chunk = packed.slice(at, at + OBJECTS_PER_STREAM);
    const stream = next++;
    chunk.forEach(([ref], index) =>
      entries.push({ number: ref.objectNumber, generation: 0, offset: index, inStream: stream }),
    );
    add(stream, 0, PDFObjectStream.withContextAndObjects(context, chunk, true));
  }
  // The section's own number comes after every other, and it lists itself too.
  const section = next;
  const at = out.length;
  entries.push({ number: section, generation: 0, offset: at });
  entries.sort((a, b) => a.number - b.number);
  for (const part of streamSection(entries, trailerEntries(doc, section + 1), section, at)) {
    out.add(part);
  }
  return out.after(new Uint8Array(0));
}
