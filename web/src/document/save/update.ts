// A save written as an update after the file's own bytes: only the objects a
// save changed or added, a new cross-reference section and a trailer that
// points back at the file's last one. The file's bytes stay as they were.

import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFNull,
  PDFObject,
  PDFRawStream,
  PDFStream,
  type PDFDocument,
  type PDFRef,
} from '@cantoo/pdf-lib';

/**
 * What an object is made of, in order: each dictionary and array it holds directly as its class and size followed
 * by its entries, every other object as itself (names, numbers, strings and references never change once made), and
 * a stream held directly as its text.
 */
type Shape = unknown[];

/** How each object of a loaded file read, to tell at the save which ones changed. */
export interface Baseline {
  objects: Map<PDFRef, { object: PDFObject; shape: Shape; contents: Uint8Array | null }>;
  largest: number;
}

/** The file's own object and cross-reference streams: how it stores objects, no part of the document. */
function isFileStructure(object: PDFObject): boolean {
  if (!(object instanceof PDFRawStream)) return false;
  const type = object.dict.get(PDFName.of('Type'));
  return type === PDFName.of('ObjStm') || type === PDFName.of('XRef');
}

function addShape(object: PDFObject, shape: Shape): void {
  if (object instanceof PDFDict) {
    const entries = object.entries();
    shape.push(PDFDict, entries.length);
    for (const [key, value] of entries) {
      shape.push(key);
      addShape(value, shape);
    }
  } else if (object instanceof PDFArray) {
    const size = object.size();
    shape.push(PDFArray, size);
    for (let i = 0; i < size; i++) addShape(object.get(i), shape);
  } else {
    shape.push(object instanceof PDFStream ? object.toString() : object);
  }
}

/** A stream's shape is that of its dictionary: its contents are told apart by their identity. */
function shapeOf(object: PDFObject): Shape {
  const shape: Shape = [];
  addShape(object instanceof PDFRawStream ? object.dict : object, shape);
  return shape;
}

/** A leaf made anew with the same text reads the same. */
const sameLeaf = (before: unknown, now: PDFObject) =>
  before === now ||
  (before instanceof PDFObject &&
    before.constructor === now.constructor &&
    before.toString() === now.toString());

/** Where the shape goes on after `object` when the object reads as it does from `at`, else -1. */
function matchFrom(object: PDFObject, shape: Shape, at: number): number {
  if (object instanceof PDFDict) {
    const entries = object.entries();
    if (shape[at] !== PDFDict || shape[at + 1] !== entries.length) return -1;
    let next = at + 2;
    for (const [key, value] of entries) {
      if (!sameLeaf(shape[next], key)) return -1;
      next = matchFrom(value, shape, next + 1);
      if (next < 0) return -1;
    }
    return next;
  }
  if (object instanceof PDFArray) {
    const size = object.size();
    if (shape[at] !== PDFArray || shape[at + 1] !== size) return -1;
    let next = at + 2;
    for (let i = 0; i < size && next >= 0; i++) next = matchFrom(object.get(i), shape, next);
    return next;
  }
  if (object instanceof PDFStream) return shape[at] === object.toString() ? at + 1 : -1;
  return sameLeaf(shape[at], object) ? at + 1 : -1;
}

/**
 * Taken right after loading. Objects made from here on are numbered past every number the file's sections know
 * (the parser counts only the objects it read), so none takes the place of an object of the file.
 */
export function baselineOf(doc: PDFDocument): Baseline {
  const baseline = emptyBaseline(doc);
  for (const [ref, object] of doc.context.enumerateIndirectObjects()) note(baseline, ref, object);
  return baseline;
}

/** As `baselineOf`, with a `pause` after every `perTurn` objects, for work that gives way to other work. */
export async function baselineInTurns(
  doc: PDFDocument,
  pause: () => Promise<void>,
  perTurn: number,
): Promise<Baseline> {
  const baseline = emptyBaseline(doc);
  const objects = doc.context.enumerateIndirectObjects();
  for (const [i, [ref, object]] of objects.entries()) {
    if (i > 0 && i % perTurn === 0) await pause();
    note(baseline, ref, object);
  }
  return baseline;
}

function emptyBaseline(doc: PDFDocument): Baseline {
  const { context } = doc;
  const knownSize = context.trailerInfo.Size?.asNumber() ?? 0;
  context.largestObjectNumber = Math.max(context.largestObjectNumber, knownSize - 1);
  return { objects: new Map(), largest: context.largestObjectNumber };
}

function note({ objects }: Baseline, ref: PDFRef, object: PDFObject): void {
  if (isFileStructure(object)) return;
  const contents = object instanceof PDFRawStream ? object.contents : null;
  objects.set(ref, { object, shape: shapeOf(object), contents });
}

function changedSince(doc: PDFDocument, baseline: Baseline): Set<number> {
  const changed = new Set<number>();
  for (const [ref, object] of doc.context.enumerateIndirectObjects()) {
    if (isFileStructure(object)) continue;
    const before = baseline.objects.get(ref);
    const same =
      before !== undefined &&
      before.object === object &&
      (!(object instanceof PDFRawStream) || object.contents === before.contents) &&
      matchFrom(object instanceof PDFRawStream ? object.dict : object, before.shape, 0) ===
        before.shape.length;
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
  if (/^xref\s/.test(ascii(bytes.subarray(offset, offset + 5)))) return { offset, kind: 'table' };
  // A stream section: an object whose dictionary, however long its index, says it is one.
  const head = new TextDecoder('latin1').decode(bytes.subarray(offset, offset + (1 << 20)));
  const object = /^\d+\s+\d+\s+obj\s*<<([\s\S]*?)stream/.exec(head);
  return object && /\/Type\s*\/XRef\b/.test(object[1]!) ? { offset, kind: 'stream' } : null;
}

/** A piece of the update: text (one byte a character), bytes, or an object in its written form. */
type Piece = string | Uint8Array | PDFObject;

const sizeOf = (piece: Piece) =>
  typeof piece === 'string' || piece instanceof Uint8Array ? piece.length : piece.sizeInBytes();

/**
 * The update's pieces, counted as they are added so that each one's offset is known, and written once into the
 * buffer that also takes the file's bytes: no piece is serialised on its own first.
 */
export class Appender {
  private readonly pieces: Piece[] = [];
  length: number;

  constructor(start: number) {
    this.length = start;
  }

  add(piece: Piece): void {
    this.pieces.push(piece);
    this.length += sizeOf(piece);
  }

  after(fileBytes: Uint8Array): Uint8Array {
    const whole = new Uint8Array(this.length);
    whole.set(fileBytes);
    let at = fileBytes.length;
    for (const piece of this.pieces) {
      if (typeof piece === 'string') {
        for (let i = 0; i < piece.length; i++) whole[at++] = piece.charCodeAt(i);
      } else if (piece instanceof Uint8Array) {
        whole.set(piece, at);
        at += piece.length;
      } else {
        at += piece.copyBytesInto(whole, at);
      }
    }
    return whole;
  }
}

export interface Entry {
  number: number;
  generation: number;
  offset: number;
  /** Set for an object kept in an object stream: that stream's number; `offset` is then its index there. */
  inStream?: number;
  /** Object 0 of a whole file: the head of the list of free numbers. */
  free?: true;
}

/** Runs of consecutive numbers, as a section lists them. */
function runsOf(entries: readonly Entry[]): Entry[][] {
  const runs: Entry[][] = [];
  for (const entry of entries) {
    const run = runs[runs.length - 1];
    if (run && run[run.length - 1]!.number + 1 === entry.number) run.push(entry);
    else runs.push([entry]);
  }
  return runs;
}

/** `prev` is the offset of the section before, for an update. */
export function trailerEntries(doc: PDFDocument, size: number, prev?: number): string {
  const { Root, Info, ID } = doc.context.trailerInfo;
  const entries = [`/Size ${size}`, `/Root ${Root!.toString()}`];
  if (Info) entries.push(`/Info ${Info.toString()}`);
  if (ID) entries.push(`/ID ${ID.toString()}`);
  if (prev !== undefined) entries.push(`/Prev ${prev}`);
  return entries.join(' ');
}

function tableSection(entries: readonly Entry[], trailer: string, at: number): string {
  let text = 'xref\n';
  for (const run of runsOf(entries)) {
    text += `${run[0]!.number} ${run.length}\n`;
    for (const { offset, generation } of run) {
      text += `${String(offset).padStart(10, '0')} ${String(generation).padStart(5, '0')} n\r\n`;
    }
  }
  return `${text}trailer\n<< ${trailer} >>\nstartxref\n${at}\n%%EOF\n`;
}

/**
 * A cross-reference stream, written unfiltered: per entry its type (1 an object at an offset, 2 one in an object
 * stream, 0 free), then the offset, the stream's number or the next free number, then the generation or the index.
 */
export function streamSection(
  entries: readonly Entry[],
  trailer: string,
  number: number,
  at: number,
): Piece[] {
  const width = Math.max(4, Math.ceil(Math.log2(at + 1) / 8));
  const rows = new Uint8Array(entries.length * (3 + width));
  entries.forEach(({ offset, generation, inStream, free }, i) => {
    let o = i * (3 + width);
    rows[o++] = free ? 0 : inStream === undefined ? 1 : 2;
    const [second, third] = free
      ? [0, generation]
      : inStream === undefined
        ? [offset, generation]
        : [inStream, offset];
    for (let b = width - 1; b >= 0; b--) rows[o++] = Math.floor(second / 256 ** b) % 256;
    rows[o++] = third >> 8;
    rows[o] = third & 255;
  });
  const index = runsOf(entries)
    .map((run) => `${run[0]!.number} ${run.length}`)
    .join(' ');
  const head = `${number} 0 obj\n<< /Type /XRef ${trailer} /W [1 ${width} 2] /Index [${index}] /Length ${rows.length} >>\nstream\n`;
  return [head, rows, `\nendstream\nendobj\nstartxref\n${at}\n%%EOF\n`];
}

/**
 * The file's bytes followed by an update holding what the document changed since `baseline` was taken from those
 * bytes, with a section of the kind of the file's last one; objects the save dropped are nulled there. Null where
 * an update would not be sound: a file whose last cross-reference section is not where its end says (the parser
 * reads every file by its objects, whatever its sections say).
 */
export function updateAfter(
  doc: PDFDocument,
  fileBytes: Uint8Array,
  baseline: Baseline,
): Uint8Array | null {
  const { context } = doc;
  const section = lastSection(fileBytes);
  if (!section || !context.trailerInfo.Root) return null;
  const changed = changedSince(doc, baseline);
  const out = new Appender(fileBytes.length);
  out.add('\n');
  const entries: Entry[] = [];
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    if (!changed.has(ref.objectNumber)) continue;
    const { objectNumber: number, generationNumber: generation } = ref;
    entries.push({ number, generation, offset: out.length });
    out.add(`${number} ${generation} obj\n`);
    out.add(object);
    out.add('\nendobj\n');
  }
  // A dropped object is written as null rather than freed: older sections may keep it in an object stream, and
  // readers disagree on freeing one of those.
  for (const [ref, { object }] of baseline.objects) {
    if (object === PDFNull || context.lookup(ref)) continue;
    const { objectNumber: number, generationNumber: generation } = ref;
    entries.push({ number, generation, offset: out.length });
    out.add(`${number} ${generation} obj\nnull\nendobj\n`);
  }
  entries.sort((a, b) => a.number - b.number);

  const largest = entries.reduce((most, { number }) => Math.max(most, number), baseline.largest);
  const at = out.length;
  if (section.kind === 'table') {
    out.add(tableSection(entries, trailerEntries(doc, largest + 1, section.offset), at));
  } else {
    // The stream's own number comes after every other, and its section lists it too.
    const number = largest + 1;
    entries.push({ number, generation: 0, offset: at });
    for (const part of streamSection(
      entries,
      trailerEntries(doc, number + 1, section.offset),
      number,
      at,
    )) {
      out.add(part);
    }
  }
  return out.after(fileBytes);
}
