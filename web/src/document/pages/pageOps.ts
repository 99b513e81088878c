// Page edits of a tab: each edit records the graph it replaces in the tab's
// edit history, relinks the loaded document, and hands the new bytes to the
// viewer. Markups follow their pages. The bytes as opened are never touched.
// A tab's edits and undos run one after another, in the order they were asked.

import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import {
  CLOSED_SEARCH,
  useDocStore,
  type DocViewState,
  type SearchState,
} from '../../stores/docStore';
import { pushEntry, type Transaction } from '../../stores/history';
import { copyBytes } from '../copyBytes';
import { errorText } from '../names';
import { destroyPdf, loadPdf, type PDFDocumentProxy } from '../pdf';
import { phase, phaseToNextTurn } from '../phases';
import { getDocEntry, patchDocEntry, releasePreparedGraph, replaceDocPdf } from '../registry';
import { restoreUnderWay } from '../restoreMarkups';
import { buildSaveBytes } from '../save/saving';
import { runWriter } from '../writer/client';
import {
  copyGraph,
  createPageGraph,
  cropEdit,
  deletedCount,
  deleteEdit,
  graphPageKeys,
  graphPageSizes,
  insertBlankEdit,
  pageNumberMap,
  pageTurnMap,
  rebuildBytes,
  releasePageGraph,
  reorderEdit,
  rotateEdit,
  sameGraph,
  uncropEdit,
  type GraphPage,
  type MarkupRect,
  type PageGraph,
} from './pageGraph';

export const NOT_OPEN = 'Document is no longer open';
export const KEEP_ONE_PAGE_TOAST = 'A document must keep at least one page';

const docs = () => useDocStore.getState();
const app = () => useAppStore.getState();

// One creation per tab and bytes, so two first edits started together share one graph.
const pendingGraphs = new Map<string, { bytes: Uint8Array; graph: Promise<PageGraph> }>();

/** The graph of the bytes as opened, parsed in the worker once however many ask for it. */
function graphOfOpenedBytes(
  tabId: string,
  originalBytes: Uint8Array,
  ahead = false,
): Promise<PageGraph> {
  const pending = pendingGraphs.get(tabId);
  if (pending?.bytes === originalBytes) return pending.graph;
  const shown = getDocEntry(tabId)?.pdf;
  const version = docs().docs[tabId]?.version ?? -1;
  const graph = copyBytes(originalBytes)
    .then((bytes) => createPageGraph(bytes, version, ahead))
    .then((state) => {
      // Pictures drawn from a parse replaced meanwhile are not the graph's opened pages.
      if (getDocEntry(tabId)?.pdf !== shown) state.epoch = -1;
      return state;
    })
    .finally(() => {
      if (pendingGraphs.get(tabId)?.graph === graph) pendingGraphs.delete(tabId);
    });
  pendingGraphs.set(tabId, { bytes: originalBytes, graph });
  return graph;
}

export async function ensurePageGraph(tabId: string): Promise<PageGraph> {
  // The graph is built from the bytes the restore leaves, with the markups it brings back.
  const restoring = restoreUnderWay(tabId);
  if (restoring) await restoring;
  const entry = getDocEntry(tabId);
  if (!entry) throw new Error(NOT_OPEN);
  if (entry.working) return entry.working;
  const state = entry.prepared ?? (await graphOfOpenedBytes(tabId, entry.originalBytes));
  const current = getDocEntry(tabId);
  if (!current) {
    void releasePageGraph(state);
    throw new Error(NOT_OPEN);
  }
  if (current.working) return current.working;
  patchDocEntry(tabId, { working: state, prepared: null });
  return state;
}

// The parse ahead of each tab while it runs, and the bytes as opened whose parse ahead is no longer wanted.
const preparing = new Map<string, Promise<void>>();
const unwanted = new WeakSet<Uint8Array>();

/**
 * Parses the bytes as opened for page edits before the first one is asked
 * for, in the worker, so that edit only relinks pages. Kept until an edit
 * takes it; a failure here is the first edit's to report.
 */
export function preparePageGraph(tabId: string): Promise<void> {
  const run = prepareAhead(tabId).finally(() => {
    if (preparing.get(tabId) === run) preparing.delete(tabId);
  });
  preparing.set(tabId, run);
  return run;
}

async function prepareAhead(tabId: string): Promise<void> {
  const restoring = restoreUnderWay(tabId);
  if (restoring) await restoring;
  const entry = getDocEntry(tabId);
  if (!entry || entry.working || entry.prepared || unwanted.has(entry.originalBytes)) return;
  const { originalBytes } = entry;
  const state = await graphOfOpenedBytes(tabId, originalBytes, true).catch(() => null);
  if (!state) return;
  const current = getDocEntry(tabId);
  if (current?.working === state || current?.prepared === state) return;
  if (
    !current ||
    current.working ||
    current.originalBytes !== originalBytes ||
    unwanted.has(originalBytes)
  ) {
    await releasePageGraph(state);
    return;
  }
  patchDocEntry(tabId, { prepared: state });
}

/**
 * Gives back the page-edit parse made ahead for the tab, and one still under way as soon as it arrives; settles
 * once the worker keeps neither. The tab's first page edit then parses again.
 */
export async function dropPreparedPageGraph(tabId: string): Promise<void> {
  const entry = getDocEntry(tabId);
  if (entry) unwanted.add(entry.originalBytes);
  // A parse ahead that failed is the first edit's to report.
  await Promise.all([preparing.get(tabId)?.catch(() => undefined), releasePreparedGraph(tabId)]);
}

/** Why an edit was not carried out; null when it was (or had nothing to change). */
export type EditRefusal = string | null;

const queues = new Map<string, Promise<EditRefusal>>();

/**
 * Runs an operation after the tab's earlier ones, under its busy flag; a
 * failure is shown and ends only that operation. Answers why the operation
 * did not take place: the tab closed, it failed, or it refused.
 */
export function runInOrder(
  tabId: string,
  operation: () => Promise<EditRefusal | void>,
): Promise<EditRefusal> {
  if (!docs().docs[tabId]) return Promise.resolve(NOT_OPEN);
  docs().patchDoc(tabId, { busy: true });
  const run = (queues.get(tabId) ?? Promise.resolve(null)).then(async (): Promise<EditRefusal> => {
    if (!docs().docs[tabId]) return NOT_OPEN;
    try {
      return (await operation()) ?? null;
    } catch (error) {
      console.error('Page operation failed', error);
      app().showToast(`Operation failed: ${errorText(error)}`);
      return errorText(error);
    }
  });
  queues.set(tabId, run);
  return run.finally(() => {
    if (queues.get(tabId) !== run) return;
    queues.delete(tabId);
    docs().patchDoc(tabId, { busy: false });
  });
}

/** Markups follow their pages: renumbered, dropped with a deleted page, turned with a rotated one. */
function remapMarkups(tabId: string, state: PageGraph, before: GraphPage[]): void {
  useAnnotStore
    .getState()
    .remapPages(tabId, pageNumberMap(before, state.graph), pageTurnMap(state, before, state.graph));
}

const searchCleared = (search: SearchState) =>
  !search.open &&
  search.query === '' &&
  search.matchesPerPage.length === 0 &&
  search.totalMatches === 0 &&
  search.currentMatch === -1;

async function rebuild(tabId: string, state: PageGraph): Promise<void> {
  const bytes = await phase('edit: rebuild in the writer', () => rebuildBytes(state));
  state.latestBytes = bytes;
  const pdf = await phase('edit: parse for the view', async () => loadPdf(await copyBytes(bytes)));
  if (getDocEntry(tabId)?.working !== state) {
    destroyPdf(pdf);
    throw new Error(NOT_OPEN);
  }
  replaceDocPdf(tabId, pdf);
  const view = docs().docs[tabId];
  const pageLabels = await pageLabelsAfterEdit(pdf, view, state.graph.length);
  if (view) {
    const pageCount = state.graph.length;
    const version = view.version + 1;
    phaseToNextTurn('edit: view update', () =>
      docs().patchDoc(tabId, {
        pageCount,
        pageSizes: graphPageSizes(state),
        pageLabels,
        currentPage: Math.min(view.currentPage, pageCount),
        version,
        pageKeys: { version, keys: graphPageKeys(state) },
        fileSize: bytes.length,
        // Replaced only when there is something to clear: a new list or search re-renders every page and
        // thumbnail that reads it.
        ...(view.selectedPages.length > 0 ? { selectedPages: [] } : {}),
        ...(searchCleared(view.search) ? {} : { search: CLOSED_SEARCH }),
      }),
    );
  }
  settleDirty(tabId, state);
}

/**
 * Labels go by position and the edits leave the catalog's label ranges alone,
 * so the same count of pages has the labels the view has already read.
 */
function pageLabelsAfterEdit(
  pdf: PDFDocumentProxy,
  view: DocViewState | undefined,
  pageCount: number,
): Promise<string[] | null> {
  if (view?.pageCount === pageCount && view.pageLabels !== undefined)
    return Promise.resolve(view.pageLabels);
  return pdf.getPageLabels().catch(() => null);
}

/** The pages differ from the file when the graph is not the one saved or the bytes were replaced since. */
function settleDirty(tabId: string, state: PageGraph): void {
  const replaced = getDocEntry(tabId)?.replacedSinceSave ?? false;
  app().markUnsaved(tabId, 'content', replaced || !sameGraph(state.graph, state.savedGraph));
}

/** The new graph, or why the edit cannot be made. */
type GraphEdit = (state: PageGraph, graph: GraphPage[]) => GraphPage[] | { refused: string };

function applyGraphEdit(
  tabId: string,
  edit: GraphEdit,
  transaction?: Transaction,
): Promise<EditRefusal> {
  return runInOrder(tabId, async () => {
    const state = await phase('edit: editable document', () => ensurePageGraph(tabId));
    const before = copyGraph(state.graph);
    const after = edit(state, copyGraph(state.graph));
    if ('refused' in after) return after.refused;
    if (sameGraph(after, before)) return null;
    // The markups too: the edit renumbers, drops and turns them.
    pushEntry(
      tabId,
      [{ kind: 'pages', graph: before }, useAnnotStore.getState().markupEntry(tabId)],
      transaction,
    );
    state.graph = after;
    remapMarkups(tabId, state, before);
    await rebuild(tabId, state);
  });
}

/** The selected pages in ascending order, else the current page. */
export function targetPages(tabId: string): number[] {
  const view = docs().docs[tabId];
  if (!view) return [];
  return view.selectedPages.length > 0
    ? [...view.selectedPages].sort((a, b) => a - b)
    : [view.currentPage];
}

export function rotatePages(tabId: string, pages: readonly number[], delta: number) {
  return applyGraphEdit(tabId, (_, graph) => rotateEdit(graph, pages, delta));
}

export function reorderPages(tabId: string, order: readonly number[]) {
  return applyGraphEdit(tabId, (_, graph) => reorderEdit(graph, order));
}

export function cropPages(
  tabId: string,
  pages: readonly number[],
  rect: MarkupRect,
  transaction?: Transaction,
) {
  return applyGraphEdit(tabId, (_, graph) => cropEdit(graph, pages, rect), transaction);
}

export function uncropPages(tabId: string, pages: readonly number[]) {
  return applyGraphEdit(tabId, (_, graph) => uncropEdit(graph, pages));
}

export function deletePages(tabId: string, pages: readonly number[]): Promise<EditRefusal> {
  // Checked against the graph as it stands when the delete's turn comes.
  return applyGraphEdit(tabId, (_, graph) => {
    if (deletedCount(graph, pages) < graph.length) return deleteEdit(graph, pages);
    app().showToast(KEEP_ONE_PAGE_TOAST);
    return { refused: KEEP_ONE_PAGE_TOAST };
  });
}

export function insertBlankAfter(tabId: string, n: number, transaction?: Transaction) {
  return applyGraphEdit(tabId, (state, graph) => insertBlankEdit(state, graph, n), transaction);
}

/** Puts a graph of the tab's history back (an undo or redo); the caller runs it in order. */
export async function restoreGraph(tabId: string, graph: readonly GraphPage[]): Promise<void> {
  const state = getDocEntry(tabId)?.working;
  if (!state) throw new Error(NOT_OPEN);
  const before = state.graph;
  state.graph = copyGraph(graph);
  remapMarkups(tabId, state, before);
  await rebuild(tabId, state);
}

/** A new document of the listed pages, in order, with their markups kept editable. */
export async function extractPagesBytes(
  tabId: string,
  pages: readonly number[],
): Promise<Uint8Array> {
  const bytes = await buildSaveBytes(tabId);
  if (!bytes) throw new Error(NOT_OPEN);
  const annots = useAnnotStore.getState().annots[tabId] ?? [];
  return runWriter('extract', { bytes, pages, annots }, [bytes.buffer as ArrayBuffer]);
}
