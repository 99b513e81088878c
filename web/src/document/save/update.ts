// A save written as an update after the file's own bytes: only the objects a
// save changed or added, a new cross-reference section and a trailer that
// points back at the file's last one. The file's bytes stay as they were.

import {
  PDFRawStream,
  PDFRef,
  type DocumentSnapshot,
  type PDFDocument,
  type PDFObject,
} from '@cantoo/pdf-lib';

/** How each object of a loaded file read, to tell at the save which ones changed. */
export interface Baseline {
  objects: Map<PDFRef, { object: PDFObject; text: string; contents: Uint8Array | null }>;
  largest: number;
}

const textOf = (object: PDFObject) =>
  object instanceof PDFRawStream ? object.dict.toString() : object.toString();

/**
 * Taken right after loading. Objects made from here on are numbered past every number the file's sections know
 * (the parser counts only the objects it read), so none takes the place of an object of the file.
 */
export function baselineOf(doc: PDFDocument): Baseline {
  const { context } = doc;
  const knownSize = context.trailerInfo.Size?.asNumber() ?? 0;
  context.largestObjectNumber = Math.max(context.largestObjectNumber, knownSize - 1);
  const objects: Baseline['objects'] = new Map();
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    const contents = object instanceof PDFRawStream ? object.contents : null;
    objects.set(ref, { object, text: textOf(object), contents });
  }
  return { objects, largest: context.largestObjectNumber };
}

function changedSince(doc: PDFDocument, baseline: Baseline): Set<number> {
  const changed = new Set<number>();
  for (const [ref, object] of doc.context.enumerateIndirectObjects()) {
    const before = baseline.objects.get(ref);
    const same =
      before !== undefined &&
      before.object === object &&
      (!(object instanceof PDFRawStream) || object.contents === before.contents) &&
      before.text === textOf(object);
    if (!same) changed.add(ref.objectNumber);
  }
  return changed;
}

const ascii = (bytes: Uint8Array) => String.fromCharCode(...bytes);

/** The kind of the cross-reference section the file's last `startxref` points at, with its offset; null when none is there. */
export function lastSection(
  bytes: Uint8Array,
): { offset: number; kind: 'table' | 'stream' } | null {
  if (ascii(bytes.subarray(0, 5)) !== '%PDF-') return null;
  const tail = ascii(bytes.subarray(Math.max(0, bytes.length - 1024)));
  const found = /startxref\s+(\d+)\s+%%EOF\s*$/.exec(tail);
  if (!found) return null;
  const offset = Number(found[1]);
  if (offset <= 0 || offset >= bytes.length) return null;
  const head = ascii(bytes.subarray(offset, Math.min(bytes.length, offset + 1024)));
  if (/^xref\s/.test(head)) return { offset, kind: 'table' };
  // A stream section: an object whose dictionary says it is one.
  const object = /^\d+\s+\d+\s+obj\s*<<([\s\S]*?)stream/.exec(head);
  return object && /\/Type\s*\/XRef\b/.test(object[1]!) ? { offset, kind: 'stream' } : null;
}

/** Which objects the writer puts in the update: the changed ones and those made since the file was read. */
function snapshotOf(
  baseline: Baseline,
  changed: ReadonlySet<number>,
  fileSize: number,
  prevStartXRef: number,
): DocumentSnapshot {
  const none = () => {};
  return {
    pdfSize: fileSize,
    prevStartXRef,
    deletedCount: 0,
    shouldSave: (objectNumber) => objectNumber > baseline.largest || changed.has(objectNumber),
    markRefForSave: none,
    markRefsForSave: none,
    markObjForSave: none,
    markObjsForSave: none,
    markDeletedRef: none,
    markDeletedObj: none,
    deletedRef: () => null,
  };
}

/**
 * The file's bytes followed by an update holding what the document changed since `baseline` was taken from those
 * bytes, in the form of the file's last section; null where an update would not be sound (an encrypted file, one
 * whose last cross-reference section cannot be found, so the parser read it by its objects alone).
 */
export async function updateAfter(
  doc: PDFDocument,
  fileBytes: Uint8Array,
  baseline: Baseline,
): Promise<Uint8Array | null> {
  const { context } = doc;
  const section = lastSection(fileBytes);
  if (!section || context.trailerInfo.Encrypt || !context.trailerInfo.Root) return null;
  const changed = changedSince(doc, baseline);
  // Taken before the writer sees it: a table's trailer counts the largest number as written or not.
  context.nextRef();
  const update = await doc.saveIncremental(
    snapshotOf(baseline, changed, fileBytes.length, section.offset),
    { useObjectStreams: section.kind === 'stream' },
  );
  const out = new Uint8Array(fileBytes.length + update.length);
  out.set(fileBytes);
  out.set(update, fileBytes.length);
  return out;
}
