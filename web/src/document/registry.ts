// The document registry: per tab the parsed document, its page texts and the
// bytes it was opened from. Large, mutable library objects live here rather
// than in a store; components redraw when the tab's `version` changes.

import { copyGraph } from './pages/graphRecords';
import { releasePageGraph, type GraphPage, type PageGraph } from './pages/pageGraph';
import { destroyPdf, type PDFDocumentProxy } from './pdf';
import { NO_KEPT_MARKUPS, type KeptMarkups } from './save/sidecarReading';

export interface DocEntry {
  pdf: PDFDocumentProxy;
  /** One slot per page: null until that page's text has been read. */
  pageTexts: (string | null)[];
  /** The bytes the document was opened with. */
  originalBytes: Uint8Array;
  /** The page-edit working state, null until the first page edit. */
  working: PageGraph | null;
  /** A page-edit state made from `originalBytes` ahead of the first edit, which takes it. */
  prepared: PageGraph | null;
  /**
   * True when the file carries a sidecar this version cannot read: saving then
   * keeps it, and the native copies it describes, as they are.
   */
  sidecarUnreadable: boolean;
  /** The sidecar's records this version cannot show, which saving writes back with their native copies. */
  keptMarkups: KeptMarkups;
  /** True when the bytes were replaced (made searchable) since the file was last saved. */
  replacedSinceSave: boolean;
  /**
   * The bytes of the file at the tab's path as last read or written, and the tab's bytes they stand for (the same
   * document, less the native copies a restore took off); null when the tab has no such file.
   */
  file: { bytes: Uint8Array; standsFor: Uint8Array } | null;
  /** The document opened into the tab: its re-parses keep it, a document opened in its place does not. */
  opening: object;
  /** How its pages are laid out: re-parses of the same pages keep it, a page edit lays them out anew. */
  layout: object;
}

const docRegistry = new Map<string, DocEntry>();

function emptyTexts(pdf: PDFDocumentProxy): null[] {
  return new Array<null>(pdf.numPages).fill(null);
}

// pdf.js leaves what a destroyed document was still asked (a page, its
// drawing, its text) unanswered for good, so work that waits on one also
// waits for its retirement and ends there.
const retirements = new WeakMap<PDFDocumentProxy, { retired: Promise<void>; retire: () => void }>();

function retirementOf(pdf: PDFDocumentProxy) {
  let retirement = retirements.get(pdf);
  if (!retirement) {
    let retire!: () => void;
    const retired = new Promise<void>((resolve) => (retire = resolve));
    retirement = { retired, retire };
    retirements.set(pdf, retirement);
  }
  return retirement;
}

/** Settles once the tab's document is replaced or closed and destroyed. */
export function whenRetired(pdf: PDFDocumentProxy): Promise<void> {
  return retirementOf(pdf).retired;
}

function destroyQuietly(pdf: PDFDocumentProxy): void {
  retirementOf(pdf).retire();
  destroyPdf(pdf);
}

/** Replaces an earlier entry without destroying it: callers unregister first. */
export function registerDoc(tabId: string, pdf: PDFDocumentProxy, bytes: Uint8Array): void {
  docRegistry.set(tabId, {
    pdf,
    pageTexts: emptyTexts(pdf),
    originalBytes: bytes,
    working: null,
    prepared: null,
    sidecarUnreadable: false,
    keptMarkups: NO_KEPT_MARKUPS,
    replacedSinceSave: false,
    file: null,
    opening: {},
    layout: {},
  });
}

export function getPdf(tabId: string): PDFDocumentProxy | null {
  return docRegistry.get(tabId)?.pdf ?? null;
}

export function getDocEntry(tabId: string): DocEntry | null {
  return docRegistry.get(tabId) ?? null;
}

/**
 * Puts a new parse of the tab's document in; the bytes and page-edit state
 * stay. `samePages` says the new parse has every page as it was (only what is
 * drawn over them changed), so what was read of the pages still holds.
 */
export function replaceDocPdf(
  tabId: string,
  pdf: PDFDocumentProxy,
  { samePages = false }: { samePages?: boolean } = {},
): void {
  const entry = docRegistry.get(tabId);
  if (!entry) return;
  destroyQuietly(entry.pdf);
  const layout = samePages ? entry.layout : {};
  docRegistry.set(tabId, { ...entry, pdf, pageTexts: emptyTexts(pdf), layout });
}

/** Replaces the bytes the tab's document counts as opened from; a state prepared from the old ones goes. */
export function replaceOriginalBytes(tabId: string, bytes: Uint8Array): void {
  void releasePreparedGraph(tabId);
  const entry = docRegistry.get(tabId);
  if (entry) docRegistry.set(tabId, { ...entry, originalBytes: bytes });
}

/**
 * Gives back the page-edit document parsed ahead for the tab, settling once the worker has let it go; only its
 * first edit waits for a parse again.
 */
export function releasePreparedGraph(tabId: string): Promise<void> {
  const entry = docRegistry.get(tabId);
  if (!entry?.prepared) return Promise.resolve();
  docRegistry.set(tabId, { ...entry, prepared: null });
  return releasePageGraph(entry.prepared);
}

/** Applies a change to the tab's entry in place; large library objects live here, not in a store. */
export function patchDocEntry(
  tabId: string,
  patch: Partial<
    Pick<
      DocEntry,
      'working' | 'prepared' | 'sidecarUnreadable' | 'keptMarkups' | 'replacedSinceSave'
    >
  >,
): void {
  const entry = docRegistry.get(tabId);
  if (entry) docRegistry.set(tabId, { ...entry, ...patch });
}

const forgetters = new Set<(tabId: string) => void>();

/**
 * What is read from a tab's document and kept elsewhere, per tab, goes with
 * the document: when the tab closes, and when another document takes its
 * place (its versions count from 0 again).
 */
export function forgetWithDoc(forget: (tabId: string) => void): void {
  forgetters.add(forget);
}

export function unregisterDoc(tabId: string): void {
  const entry = docRegistry.get(tabId);
  if (!entry) return;
  docRegistry.delete(tabId);
  destroyQuietly(entry.pdf);
  if (entry.working) void releasePageGraph(entry.working);
  if (entry.prepared) void releasePageGraph(entry.prepared);
  for (const forget of forgetters) forget(tabId);
}

const RETIRED = Symbol('retired');

/** A background read's result; null when there is none to take. */
export type Reading<T> = { value: T } | null;

/**
 * The one rule for what reads a tab's document in the background (its page
 * sizes and labels, the package mark, the scan check): each read is made on
 * the parse the tab holds, and when a re-parse replaces that one first, made
 * again on the parse the tab then holds. A read that ended on a parse of the
 * same pages stands: a re-parse that kept them carries it over. Null once the
 * tab is closed or holds another document, and with `laidOut` once a page
 * edit has laid the pages out anew.
 */
async function readFollowing<T>(
  tabId: string,
  read: (pdf: PDFDocumentProxy) => Promise<T>,
  opening: object,
  laidOut?: object,
): Promise<Reading<T>> {
  for (;;) {
    const entry = docRegistry.get(tabId);
    if (entry?.opening !== opening || (laidOut && entry.layout !== laidOut)) return null;
    const outcome = await Promise.race([
      read(entry.pdf).then(
        (value) => ({ value }),
        (error: unknown) => ({ error }),
      ),
      whenRetired(entry.pdf).then((): typeof RETIRED => RETIRED),
    ]);
    const now = docRegistry.get(tabId);
    if (outcome === RETIRED || now?.opening !== opening) continue;
    if ('error' in outcome) {
      if (now.pdf === entry.pdf) throw outcome.error;
    } else if (now.pdf === entry.pdf || now.layout === entry.layout) {
      return outcome;
    }
  }
}

/** Reads of the tab's document by the rule above. */
export type DocReader = <T>(read: (pdf: PDFDocumentProxy) => Promise<T>) => Promise<Reading<T>>;

/** Reads of the document the tab holds now, whatever page edits come meanwhile. */
export function docReader(tabId: string): DocReader {
  const entry = docRegistry.get(tabId);
  if (!entry) return () => Promise.resolve(null);
  const { opening } = entry;
  return (read) => readFollowing(tabId, read, opening);
}

/**
 * Reads of the tab's pages as they are laid out now: they answer null once a
 * page edit lays the pages out anew, as the edit brings their sizes and
 * labels itself.
 */
export function pagesReader(tabId: string): DocReader {
  const entry = docRegistry.get(tabId);
  if (!entry) return () => Promise.resolve(null);
  const { opening, layout } = entry;
  return (read) => readFollowing(tabId, read, opening, layout);
}

/**
 * The page's text, its items joined with nothing between them but a line feed
 * where a line ends, so words of two lines never read as one; read once per parse.
 */
export async function getPageText(tabId: string, page: number): Promise<string> {
  const entry = docRegistry.get(tabId);
  if (!entry) return '';
  const cached = entry.pageTexts[page - 1];
  if (typeof cached === 'string') return cached;

  let text: string;
  try {
    const content = await (await entry.pdf.getPage(page)).getTextContent();
    text = content.items
      .map((item) => ('str' in item ? item.str + (item.hasEOL ? '\n' : '') : ''))
      .join('');
  } catch (error) {
    // A document replaced or closed during the read answers for its successor.
    if (docRegistry.get(tabId)?.pdf !== entry.pdf) return getPageText(tabId, page);
    throw error;
  }
  // Only the parse the text was read from fills its cache.
  const current = docRegistry.get(tabId);
  if (current?.pdf === entry.pdf) current.pageTexts[page - 1] = text;
  return text;
}

/** The tab's latest bytes: the last rebuild's, else the bytes as opened. */
export function currentBytes(tabId: string): Uint8Array | null {
  const entry = docRegistry.get(tabId);
  if (!entry) return null;
  return entry.working?.latestBytes ?? entry.originalBytes;
}

/** Records the bytes of the file at the tab's path and the tab's bytes they hold the same document as. */
export function recordFileBytes(tabId: string, bytes: Uint8Array, standsFor: Uint8Array): void {
  const entry = docRegistry.get(tabId);
  if (entry) docRegistry.set(tabId, { ...entry, file: { bytes, standsFor } });
}

/**
 * The bytes of the file at the tab's path while the tab's bytes still hold the same document: null once a page
 * edit, a replacement (made searchable) or another document has taken their place.
 */
export function fileBytesOf(tabId: string): Uint8Array | null {
  const entry = docRegistry.get(tabId);
  if (!entry?.file) return null;
  return entry.file.standsFor === currentBytes(tabId) ? entry.file.bytes : null;
}

/** After a save wrote `graph`: the graph as saved, for telling later edits apart. */
export function recordSavedGraph(tabId: string, graph: readonly GraphPage[] | null): void {
  const state = docRegistry.get(tabId)?.working;
  if (state && graph) state.savedGraph = copyGraph(graph);
}

/** The graph the tab's current bytes were built from, or null before the first edit. */
export function currentGraph(tabId: string): GraphPage[] | null {
  const state = docRegistry.get(tabId)?.working;
  return state ? copyGraph(state.graph) : null;
}
