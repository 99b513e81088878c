// The one editable document behind a tab's page graph, kept by the writer
// worker: loaded once from the bytes as opened, its page objects relinked in
// the graph's order on every rebuild, so pages are never copied.

import { degrees, PDFDocument, PDFName, PDFPageLeaf, type PDFPage } from '@cantoo/pdf-lib';
import { LOAD_OPTIONS, SAVE_OPTIONS } from '../save/saveOptions';
import { baselineInTurns, baselineOf, updateAfter, type Baseline } from '../save/update';
import type { BlankPage, CropBox, GraphPage, OpenedPage } from './pageGraph';
import { setPageList } from './pageTree';

export interface GraphDocument {
  lib: PDFDocument;
  /** By graph id: the pages as opened, then the blank pages inserted. */
  pages: Map<number, PDFPage>;
  /** The bytes it was loaded from, and how its objects read then: each rebuild is an update after them. */
  bytes: Uint8Array;
  baseline: Baseline;
}

/**
 * Entries a page may take from the page-tree nodes above it. Each page gets
 * its own copy before it is relinked under the root, so fonts and resources
 * inherited from an intermediate node survive every edit.
 */
function materializeInherited(page: PDFPage): void {
  for (const key of PDFPageLeaf.InheritableEntries) {
    const name = PDFName.of(key);
    if (page.node.has(name)) continue;
    const inherited = page.node.getInheritableAttribute(name);
    if (inherited !== undefined) page.node.set(name, inherited);
  }
}

/** Objects parsed, and then noted, between two pauses of a parse that gives way to other work. */
const OBJECTS_PER_TURN = 500;

/**
 * With `pause`, the parse gives way to other work: it stops at turns of the event loop every few hundred objects
 * (the parser's own pauses, then `pause`).
 */
export async function openGraphDocument(
  bytes: Uint8Array,
  pause?: () => Promise<void>,
): Promise<{ document: GraphDocument; opened: OpenedPage[] }> {
  const lib = await PDFDocument.load(
    bytes,
    pause ? { ...LOAD_OPTIONS, parseSpeed: OBJECTS_PER_TURN } : LOAD_OPTIONS,
  );
  // Taken before the inherited entries are copied down: the relinked pages are written with them.
  const baseline = pause ? await baselineInTurns(lib, pause, OBJECTS_PER_TURN) : baselineOf(lib);
  const pages = new Map<number, PDFPage>();
  const opened = lib.getPages().map((page, id): OpenedPage => {
    materializeInherited(page);
    pages.set(id, page);
    const { x, y, width, height } = page.getCropBox();
    const media = page.getMediaBox();
    return {
      rotation: page.getRotation().angle,
      baseCrop: { x, y, width, height },
      mediaBox: { width: media.width, height: media.height },
    };
  });
  return { document: { lib, pages, bytes, baseline }, opened };
}

const sameBox = (a: CropBox, b: CropBox) =>
  a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

/**
 * Adds the blank pages not made yet, relinks the page objects under the root
 * of the page tree in the graph's order, with the graph's rotations and
 * crops, and writes what changed since the document was loaded as an update
 * after its bytes (the whole file where they allow none). Intermediate nodes
 * and pages left out stay in memory (undo brings them back); the saving
 * pipeline drops whatever nothing refers to.
 */
export async function rebuildGraphDocument(
  { lib, pages, bytes, baseline }: GraphDocument,
  graph: readonly GraphPage[],
  blanks: readonly BlankPage[],
): Promise<Uint8Array> {
  for (const blank of blanks) {
    if (!pages.has(blank.id)) pages.set(blank.id, lib.addPage([blank.width, blank.height]));
  }
  const linked: PDFPage[] = [];
  for (const entry of graph) {
    const page = pages.get(entry.id);
    if (!page) throw new Error(`Page ${entry.id + 1} cannot be loaded`);
    // Only what differs is set: a page left as it reads stays out of the update.
    if (page.getRotation().angle !== entry.rotation) page.setRotation(degrees(entry.rotation));
    const crop = entry.crop ?? entry.baseCrop;
    if (!crop) page.node.delete(PDFName.of('CropBox'));
    else if (!sameBox(page.getCropBox(), crop))
      page.setCropBox(crop.x, crop.y, crop.width, crop.height);
    linked.push(page);
  }
  setPageList(lib, linked);
  return updateAfter(lib, bytes, baseline) ?? lib.save(SAVE_OPTIONS);
}
