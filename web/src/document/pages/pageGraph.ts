// The page graph: a document's pages in order, each with its rotation and
// crop. Edits are pure functions from graph to graph; the editable document
// the graph is rebuilt from lives in the writer worker, under `handle`.

import { turnsBetween, type QuarterTurn } from '../../markup';
import { parsedPageKey } from '../../stores/pictureKeys';
import type { CropBox, GraphPage } from '../../stores/types';
import { runWriter } from '../writer/client';
import { copyGraph, sameGraph } from './graphRecords';

export type { CropBox, GraphPage };
export { copyGraph, sameGraph } from './graphRecords';

export interface PageSize {
  width: number;
  height: number;
}

/** A page of the document as opened, as the worker read it. */
export interface OpenedPage {
  rotation: number;
  baseCrop: CropBox;
  mediaBox: PageSize;
}

/** A blank page inserted into the graph, made in the worker's document at the next rebuild. */
export interface BlankPage extends PageSize {
  id: number;
}

export interface PageGraph {
  /** The worker's editable document of this graph. */
  handle: number;
  /** By graph id. */
  mediaBoxes: Map<number, PageSize>;
  /** Inserted since the last rebuild, not in the worker's document yet. */
  unmade: BlankPage[];
  nextId: number;
  graph: GraphPage[];
  latestBytes: Uint8Array | null;
  savedGraph: GraphPage[];
  /** The pages as opened, by graph id. */
  opened: GraphPage[];
  /** The view's version that showed the opened pages, or -1 when the view showed other bytes. */
  epoch: number;
}

export const MIN_CROP_SIZE = 36;
const BLANK_SIZE: PageSize = { width: 612, height: 792 };

export function normalizeRotation(angle: number): number {
  return (((Math.round(angle / 90) * 90) % 360) + 360) % 360;
}

/**
 * Parses the bytes in the worker (they are handed over) and starts a graph of
 * their pages; `epoch` is the view's version that shows these bytes. A parse
 * made `ahead` of any edit gives way to the worker's other requests.
 */
export async function createPageGraph(
  bytes: Uint8Array,
  epoch: number,
  ahead = false,
): Promise<PageGraph> {
  const op = ahead ? 'preparePageGraph' : 'openPageGraph';
  const { handle, opened } = await runWriter(op, { bytes }, [bytes.buffer as ArrayBuffer]);
  const mediaBoxes = new Map<number, PageSize>();
  const graph = opened.map((page, id): GraphPage => {
    mediaBoxes.set(id, page.mediaBox);
    return { id, rotation: normalizeRotation(page.rotation), baseCrop: page.baseCrop };
  });
  return {
    handle,
    mediaBoxes,
    unmade: [],
    nextId: graph.length,
    graph,
    latestBytes: null,
    savedGraph: copyGraph(graph),
    opened: copyGraph(graph),
    epoch,
  };
}

/** Lets the worker drop the graph's document; settles once it has, or has stopped. */
export function releasePageGraph(state: PageGraph): Promise<void> {
  return runWriter('releasePageGraph', { handle: state.handle }).then(
    () => undefined,
    () => undefined,
  );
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

/** Puts a blank page at position n + 1, the size of the page before it. */
export function insertBlankEdit(state: PageGraph, graph: GraphPage[], n: number): GraphPage[] {
  const reference = graph[Math.max(1, Math.min(n, graph.length)) - 1];
  const size = (reference && state.mediaBoxes.get(reference.id)) ?? BLANK_SIZE;
  const id = state.nextId++;
  state.mediaBoxes.set(id, size);
  state.unmade.push({ id, width: size.width, height: size.height });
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

/**
 * Old page number → the quarter turns its content makes, for every page in
 * both graphs whose rotation changed, sized as the old graph displays it.
 */
export function pageTurnMap(
  state: PageGraph,
  before: readonly GraphPage[],
  after: readonly GraphPage[],
): Map<number, QuarterTurn[]> {
  const rotations = new Map(after.map((page) => [page.id, page.rotation]));
  const turns = new Map<number, QuarterTurn[]>();
  before.forEach((page, i) => {
    const to = rotations.get(page.id);
    if (to === undefined || to === page.rotation) return;
    const { width, height } = displayedSize(state, page);
    turns.set(i + 1, turnsBetween(width, height, page.rotation, to));
  });
  return turns;
}

/** The graph's bytes, written by the worker from its document. */
export async function rebuildBytes(state: PageGraph): Promise<Uint8Array> {
  const blanks = [...state.unmade];
  const bytes = await runWriter('rebuildPageGraph', {
    handle: state.handle,
    graph: state.graph,
    blanks,
  });
  state.unmade = state.unmade.filter((blank) => !blanks.includes(blank));
  return bytes;
}

/**
 * Per page of the graph its picture key: a page as opened keeps the key the
 * view gave it before the first edit, and any other page is known by its id,
 * rotation and crop.
 */
export function graphPageKeys(state: PageGraph): string[] {
  return state.graph.map((page) => {
    const opened = state.opened[page.id];
    if (opened && sameGraph([page], [opened])) return parsedPageKey(state.epoch, page.id + 1);
    const crop = page.crop
      ? `${page.crop.x},${page.crop.y},${page.crop.width},${page.crop.height}`
      : '';
    return `${state.handle}/${page.id}/${page.rotation}/${crop}`;
  });
}

/** A page's displayed size at scale 1. */
function displayedSize(state: PageGraph, entry: GraphPage): PageSize {
  const box = entry.crop ?? entry.baseCrop ?? state.mediaBoxes.get(entry.id) ?? BLANK_SIZE;
  const { width, height } = box;
  return entry.rotation % 180 === 0 ? { width, height } : { width: height, height: width };
}

/** Per page its displayed size at scale 1. */
export function graphPageSizes(state: PageGraph): PageSize[] {
  return state.graph.map((entry) => displayedSize(state, entry));
}
