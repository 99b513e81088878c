// The page graph: a document's pages in order, each with its rotation and
// crop, over the one editable document loaded from the bytes as opened.
// Edits are pure functions from graph to graph; a rebuild relinks the loaded
// page objects in the graph's order, so pages are never copied.

import {
  degrees,
  PDFArray,
  PDFDocument,
  PDFName,
  PDFNumber,
  PDFPageLeaf,
  type PDFPage,
} from '@cantoo/pdf-lib';
import type { CropBox, GraphPage } from '../../stores/types';
import { SAVE_OPTIONS } from '../save/saveOptions';

import { copyGraph } from './graphRecords';

export type { CropBox, GraphPage };
export { copyGraph, sameGraph } from './graphRecords';

export interface PageGraph {
  lib: PDFDocument;
  pages: Map<number, PDFPage>;
  nextId: number;
  graph: GraphPage[];
  latestBytes: Uint8Array | null;
  savedGraph: GraphPage[];
}

export const MIN_CROP_SIZE = 36;
const BLANK_SIZE: [number, number] = [612, 792];

export function normalizeRotation(angle: number): number {
  return (((Math.round(angle / 90) * 90) % 360) + 360) % 360;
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

export async function createPageGraph(bytes: Uint8Array): Promise<PageGraph> {
  const lib = await PDFDocument.load(bytes, { updateMetadata: false });
  const pages = new Map<number, PDFPage>();
  const graph = lib.getPages().map((page, id): GraphPage => {
    materializeInherited(page);
    pages.set(id, page);
    const { x, y, width, height } = page.getCropBox();
    return {
      id,
      rotation: normalizeRotation(page.getRotation().angle),
      baseCrop: { x, y, width, height },
    };
  });
  return {
    lib,
    pages,
    nextId: graph.length,
    graph,
    latestBytes: null,
    savedGraph: copyGraph(graph),
  };
}

const pickPages = (count: number, pages: readonly number[]) =>
  new Set(pages.filter((n) => Number.isInteger(n) && n >= 1 && n <= count));

export function rotateEdit(
  graph: GraphPage[],
  pages: readonly number[],
  delta: number,
): GraphPage[] {
  const chosen = pickPages(graph.length, pages);
  return graph.map((page, i) =>
    chosen.has(i + 1) ? { ...page, rotation: normalizeRotation(page.rotation + delta) } : page,
  );
}

/** Entry k of the order is the current number of the page that becomes page k. */
export function reorderEdit(graph: GraphPage[], order: readonly number[]): GraphPage[] {
  return order.map((n) => {
    const page = graph[n - 1];
    if (!page) throw new Error(`Page ${n} does not exist`);
    return page;
  });
}

export interface MarkupRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A displayed-page corner in PDF space of the box c, for the page's rotation. */
function toBoxPoint(c: CropBox, rotation: number, x: number, y: number): [number, number] {
  switch (rotation) {
    case 90:
      return [c.x + y, c.y + x];
    case 180:
      return [c.x + c.width - x, c.y + y];
    case 270:
      return [c.x + c.width - y, c.y + c.height - x];
    default:
      return [c.x + x, c.y + c.height - y];
  }
}

export function cropEdit(
  graph: GraphPage[],
  pages: readonly number[],
  rect: MarkupRect,
): GraphPage[] {
  const chosen = pickPages(graph.length, pages);
  return graph.map((page, i) => {
    if (!chosen.has(i + 1) || !page.baseCrop) return page;
    const c = page.crop ?? page.baseCrop;
    const [ax, ay] = toBoxPoint(c, page.rotation, rect.x, rect.y);
    const [bx, by] = toBoxPoint(c, page.rotation, rect.x + rect.w, rect.y + rect.h);
    const left = Math.max(c.x, Math.min(ax, bx));
    const bottom = Math.max(c.y, Math.min(ay, by));
    const right = Math.min(c.x + c.width, Math.max(ax, bx));
    const top = Math.min(c.y + c.height, Math.max(ay, by));
    if (right - left < MIN_CROP_SIZE || top - bottom < MIN_CROP_SIZE) return page;
    return { ...page, crop: { x: left, y: bottom, width: right - left, height: top - bottom } };
  });
}

export function uncropEdit(graph: GraphPage[], pages: readonly number[]): GraphPage[] {
  const chosen = pickPages(graph.length, pages);
  return graph.map((page, i) => {
    if (!chosen.has(i + 1) || !page.crop) return page;
    const uncropped = { ...page };
    delete uncropped.crop;
    return uncropped;
  });
}

/** The count of distinct existing pages a delete would remove. */
export function deletedCount(graph: readonly GraphPage[], pages: readonly number[]): number {
  return pickPages(graph.length, pages).size;
}

export function deleteEdit(graph: GraphPage[], pages: readonly number[]): GraphPage[] {
  const chosen = pickPages(graph.length, pages);
  return graph.filter((_, i) => !chosen.has(i + 1));
}

/** Adds a blank page object to lib and puts it at position n + 1. */
export function insertBlankEdit(state: PageGraph, graph: GraphPage[], n: number): GraphPage[] {
  const reference = graph[Math.max(1, Math.min(n, graph.length)) - 1];
  const referencePage = reference ? state.pages.get(reference.id) : undefined;
  const size: [number, number] = referencePage
    ? [referencePage.getMediaBox().width, referencePage.getMediaBox().height]
    : BLANK_SIZE;
  const page = state.lib.addPage(size);
  const id = state.nextId++;
  state.pages.set(id, page);
  const at = Math.max(0, Math.min(n, graph.length));
  return [...graph.slice(0, at), { id, rotation: 0 }, ...graph.slice(at)];
}

/** Old page number → new page number for every page in both graphs. */
export function pageNumberMap(
  before: readonly GraphPage[],
  after: readonly GraphPage[],
): Map<number, number> {
  const newIndex = new Map<number, number>();
  after.forEach((page, i) => {
    if (!newIndex.has(page.id)) newIndex.set(page.id, i + 1);
  });
  const map = new Map<number, number>();
  before.forEach((page, i) => {
    const to = newIndex.get(page.id);
    if (to !== undefined) map.set(i + 1, to);
  });
  return map;
}

interface PageListCache {
  pageCache: { invalidate(): void };
  pageCount: number | undefined;
}

/** pdf-lib keeps its own page list and count; they must follow the tree it now has. */
function forgetPageList(lib: PDFDocument): void {
  const cache = lib as unknown as PageListCache;
  cache.pageCache.invalidate();
  cache.pageCount = undefined;
}

/**
 * Relinks the page objects under the root of the page tree in the graph's
 * order, with the graph's rotations and crops, and saves. Intermediate nodes
 * and pages left out stay in memory (undo brings them back); the saving
 * pipeline drops whatever nothing refers to.
 */
export async function rebuildBytes(state: PageGraph): Promise<Uint8Array> {
  const { lib } = state;
  const root = lib.catalog.Pages();
  const rootRef = lib.catalog.get(PDFName.of('Pages'));
  const kids = PDFArray.withContext(lib.context);
  for (const entry of state.graph) {
    const page = state.pages.get(entry.id);
    if (!page) throw new Error(`Page ${entry.id + 1} cannot be loaded`);
    page.setRotation(degrees(entry.rotation));
    const crop = entry.crop ?? entry.baseCrop;
    if (crop) page.setCropBox(crop.x, crop.y, crop.width, crop.height);
    else page.node.delete(PDFName.of('CropBox'));
    if (rootRef) page.node.set(PDFName.of('Parent'), rootRef);
    kids.push(page.ref);
  }
  root.set(PDFName.of('Kids'), kids);
  root.set(PDFName.of('Count'), PDFNumber.of(state.graph.length));
  forgetPageList(lib);
  return lib.save(SAVE_OPTIONS);
}

/** Per page its displayed size at scale 1. */
export function graphPageSizes(state: PageGraph): { width: number; height: number }[] {
  return state.graph.map((entry) => {
    const box = entry.crop ?? entry.baseCrop ?? state.pages.get(entry.id)?.getMediaBox();
    const width = box?.width ?? BLANK_SIZE[0];
    const height = box?.height ?? BLANK_SIZE[1];
    return entry.rotation % 180 === 0 ? { width, height } : { width: height, height: width };
  });
}
