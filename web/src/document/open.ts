// Every way a document arrives in a tab: a file on disk (with its password
// when it has one), bytes made in the page, a blank page and the open dialog.
// All end in the one set-up that registers the document and shows it.

import {
  cleanupJob,
  getFileSize,
  invoke,
  jobPath,
  newJobId,
  openDialog,
  readFileBytes,
  readJobFile,
} from '../native';
import { readPdfManifest } from '../packages/manifest';
import { newTabId, useAppStore } from '../stores/appStore';
import { useDocStore, type PageSize } from '../stores/docStore';
import { copyBytes } from './copyBytes';
import { baseName, errorText } from './names';
import { destroyPdf, isPasswordError, loadPdf, type PDFDocumentProxy } from './pdf';
import { phase, phaseToNextTurn } from './phases';
import {
  docReader,
  pagesReader,
  recordFileBytes,
  registerDoc,
  unregisterDoc,
  type DocReader,
} from './registry';
import { forgetHistory } from '../stores/history';
import { restoreSidecarMarkups } from './restoreMarkups';
import { preparePageGraph } from './pages/pageOps';

export const BLANK_PAGE_SIZE: [number, number] = [612, 792];
const PAGE_SIZE_BATCH = 50;
const BACKGROUND_DELAY_MS = 250;
const BACKGROUND_MAX_WAIT_MS = 3000;
const PASSWORD_ATTEMPTS = 3;

export const UNPROTECTED_TOAST =
  'Opened without its password — saving keeps it unprotected. Use Protect… to re-apply one.';
export const WRONG_PASSWORD_TOAST = 'Wrong password — try again.';

/**
 * What features above the document core add to opening. The app registers
 * them at start-up, so that opening imports none of those features.
 */
export interface OpenSteps {
  /** Settles once the view has drawn what it asked for: background reading waits for it. */
  renderIdle(): Promise<void>;
  /** Looks at a newly opened document once its markups are restored (the scan check). */
  afterOpen(tabId: string): Promise<void>;
  /** Whether the Open command hands the path to `openPictures`. */
  isPicturePath(path: string): boolean;
  /** Opens the chosen pictures, e.g. as one new PDF. */
  openPictures(paths: string[]): Promise<void>;
}

let steps: OpenSteps = {
  renderIdle: () => Promise.resolve(),
  afterOpen: () => Promise.resolve(),
  isPicturePath: () => false,
  openPictures: () => Promise.resolve(),
};

export function registerOpenSteps(registered: Partial<OpenSteps>): void {
  steps = { ...steps, ...registered };
}

const app = () => useAppStore.getState();
const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const tabExists = (tabId: string) => app().tabs.some((tab) => tab.id === tabId);

async function pageSize(pdf: PDFDocumentProxy, page: number): Promise<PageSize> {
  const { width, height } = (await pdf.getPage(page)).getViewport({ scale: 1 });
  return { width, height };
}

/** Page 1's size, which every page is shown with first; a document without a readable first page is dropped. */
async function firstPageSize(pdf: PDFDocumentProxy): Promise<PageSize> {
  try {
    return await pageSize(pdf, 1);
  } catch (error) {
    destroyPdf(pdf);
    throw error;
  }
}

/** True when the tab was closed while its document was being read; the document is dropped. */
function abandoned(tabId: string, pdf: PDFDocumentProxy): boolean {
  if (tabExists(tabId)) return false;
  destroyPdf(pdf);
  return true;
}

/** Releases whatever an open that failed left of a tab. */
function discardTab(tabId: string): void {
  unregisterDoc(tabId);
  useDocStore.getState().removeDoc(tabId);
  app().closeTab(tabId);
}

export interface OpenOptions {
  /** False for a tab moved from another window: it is never tested for a scan. */
  autoOcr?: boolean;
}

/**
 * Registers the parsed document and puts it on screen, every page first given
 * page 1's size; the real sizes, the page labels and the job-package flag
 * follow in the background.
 */
function showOpenedDoc(
  tabId: string,
  pdf: PDFDocumentProxy,
  first: PageSize,
  fileSize: number,
  bytes: Uint8Array,
  { autoOcr = true }: OpenOptions,
): void {
  registerDoc(tabId, pdf, bytes);
  const pageCount = pdf.numPages;
  useDocStore.getState().initDoc(tabId, {
    pageCount,
    pageSizes: new Array<PageSize>(pageCount).fill(first),
    fileSize,
  });
  app().updateTab(tabId, { loading: false });
  // Bound to this document now: the restore below may put a re-parse in its
  // place before they start, and they finish on whichever parse the tab holds.
  const readDoc = docReader(tabId);
  const readPages = pagesReader(tabId);
  const restored = restoreSidecarMarkups(tabId, pdf);
  // Parsed in the writer worker while the view draws, so the first page edit only relinks pages.
  void preparePageGraph(tabId);
  // The view's first pages go first: reading 200 pages' sizes at once, or the
  // first pages' text for the scan check, would hold up their drawing in the
  // renderer's worker, which on large sheets takes far longer than the view
  // takes to mount them. The view keeps the reader's place when the sizes
  // arrive.
  setTimeout(() => {
    void Promise.race([steps.renderIdle(), delay(BACKGROUND_MAX_WAIT_MS)]).then(() => {
      void markJobPackage(tabId, readDoc);
      void loadPageLabels(tabId, readPages);
      void loadPageSizes(tabId, readPages, pageCount);
      if (autoOcr) void restored.then(() => steps.afterOpen(tabId));
    });
  }, BACKGROUND_DELAY_MS);
}

// One whose manifest cannot be read marks the tab too, so that the Package
// Builder says so rather than starting empty without a word.
async function markJobPackage(tabId: string, readDoc: DocReader): Promise<void> {
  try {
    const read = await readDoc(readPdfManifest);
    if (read && read.value.kind !== 'none') app().updateTab(tabId, { jobPackageManifest: true });
  } catch {
    // A document whose information cannot be read is simply not a package.
  }
}

/**
 * Reads every page's size, writing the list after each 50 pages and after the
 * last when some of them differ from the sizes shown: each write lays out
 * every page and thumbnail again, and most documents have one page size.
 */
export async function loadPageSizes(
  tabId: string,
  readPages: DocReader,
  pageCount: number,
): Promise<void> {
  const sizes: PageSize[] = [...(useDocStore.getState().docs[tabId]?.pageSizes ?? [])];
  let changed = false;
  try {
    for (let page = 1; page <= pageCount; page++) {
      const read = await readPages((pdf) => pageSize(pdf, page));
      if (!read) return;
      const shown = sizes[page - 1];
      if (shown?.width !== read.value.width || shown.height !== read.value.height) {
        sizes[page - 1] = read.value;
        changed = true;
      }
      if (changed && (page % PAGE_SIZE_BATCH === 0 || page === pageCount)) {
        useDocStore.getState().patchDoc(tabId, { pageSizes: [...sizes] });
        changed = false;
      }
    }
  } catch (error) {
    console.error('Could not read the page sizes', error);
  }
}

async function loadPageLabels(tabId: string, readPages: DocReader): Promise<void> {
  try {
    const read = await readPages((pdf) => pdf.getPageLabels());
    // None found is known too: a page edit that keeps the page count then reads them no more.
    if (read) useDocStore.getState().patchDoc(tabId, { pageLabels: read.value });
  } catch {
    // A document without readable labels is shown with page numbers.
  }
}

interface Parsed {
  pdf: PDFDocumentProxy;
  bytes: Uint8Array;
  decrypted: boolean;
}

/** Parses a file's bytes, asking for its password when it has one; null when the user cancels. */
async function parseWithPassword(path: string, bytes: Uint8Array): Promise<Parsed | null> {
  try {
    return { pdf: await loadPdf(await copyBytes(bytes)), bytes, decrypted: false };
  } catch (error) {
    if (!isPasswordError(error)) throw error;
  }

  for (let attempt = 1; ; attempt++) {
    const password = await app().promptPassword(baseName(path));
    if (password === null) return null;
    const jobId = newJobId();
    try {
      const outputPath = await jobPath(jobId, 'decrypted.pdf');
      await invoke('pdf_decrypt', { jobId, inputPath: path, outputPath, password });
      const decrypted = await readJobFile(outputPath);
      const pdf = await loadPdf(await copyBytes(decrypted));
      app().showToast(UNPROTECTED_TOAST);
      return { pdf, bytes: decrypted, decrypted: true };
    } catch (error) {
      if (!errorText(error).includes('Wrong password') || attempt >= PASSWORD_ATTEMPTS) throw error;
      app().showToast(WRONG_PASSWORD_TOAST);
    } finally {
      await cleanupJob(jobId);
    }
  }
}

/**
 * Opens a PDF file in a new tab, or activates the tab that already has it
 * (paths compared exactly: "A.pdf" and "a.pdf" are two documents here).
 */
export async function openPdfPath(path: string, options: OpenOptions = {}): Promise<void> {
  const open = app().tabs.find((tab) => tab.path !== '' && tab.path === path);
  if (open) {
    app().setActiveTab(open.id);
    return;
  }
  const name = baseName(path);
  const tabId = newTabId();
  app().addTab({ id: tabId, path, name, loading: true });
  try {
    const [bytes, fileSize] = await phase('open: read the file', () =>
      Promise.all([readFileBytes(path), getFileSize(path).catch(() => 0)]),
    );
    const parsed = await phase('open: parse', () => parseWithPassword(path, bytes));
    if (!parsed) {
      discardTab(tabId);
      return;
    }
    const first = await phase('open: first page', () => firstPageSize(parsed.pdf));
    if (abandoned(tabId, parsed.pdf)) return;
    phaseToNextTurn('open: show', () =>
      showOpenedDoc(tabId, parsed.pdf, first, fileSize, parsed.bytes, options),
    );
    // A decrypted copy is not what the path holds: its saves are written whole.
    if (parsed.decrypted) app().updateTab(tabId, { decrypted: true });
    else recordFileBytes(tabId, parsed.bytes, parsed.bytes);
    app().addRecent({ path, name, openedAt: Date.now() });
  } catch (error) {
    console.error(`Failed to open ${path}`, error);
    discardTab(tabId);
    app().showToast(`Could not open ${name}: ${errorText(error)}`);
  }
}

/** The bytes are handed to the renderer: pass bytes that nothing else holds. */
async function openBytesInNewTab(
  bytes: Uint8Array,
  name: string,
  options: OpenOptions = {},
): Promise<string | null> {
  const tabId = newTabId();
  app().addTab({ id: tabId, path: '', name, loading: true });
  try {
    const copy = await copyBytes(bytes);
    const pdf = await phase('open: parse', () => loadPdf(bytes));
    const first = await phase('open: first page', () => firstPageSize(pdf));
    if (abandoned(tabId, pdf)) return null;
    phaseToNextTurn('open: show', () =>
      showOpenedDoc(tabId, pdf, first, copy.length, copy, options),
    );
    return tabId;
  } catch (error) {
    console.error('Failed to open generated PDF', error);
    discardTab(tabId);
    app().showToast(`Could not open result: ${errorText(error)}`);
    return null;
  }
}

/** A document made in the page, in a new unsaved tab without a path. */
export async function openPdfBytes(bytes: Uint8Array, name: string): Promise<void> {
  await openBytesInNewTab(bytes, name);
}

/**
 * Opens the bytes in place of the document of the tab `tabId`, or in a new tab
 * when no such tab is open. Answers the tab's id, or null on failure (the
 * replaced tab then keeps its old document).
 */
export async function openOrReplacePdfBytes(
  bytes: Uint8Array,
  name: string,
  tabId?: string,
  options: OpenOptions = {},
): Promise<string | null> {
  if (tabId === undefined || !tabExists(tabId)) return openBytesInNewTab(bytes, name, options);
  app().setActiveTab(tabId);
  app().updateTab(tabId, { name, loading: true });
  try {
    const copy = await copyBytes(bytes);
    const pdf = await phase('open: parse', () => loadPdf(bytes, { freshWorker: true }));
    const first = await phase('open: first page', () => firstPageSize(pdf));
    if (abandoned(tabId, pdf)) return null;
    // The old document stays until the new one is known to show.
    phaseToNextTurn('open: show', () => {
      unregisterDoc(tabId);
      forgetHistory(tabId);
      showOpenedDoc(tabId, pdf, first, copy.length, copy, options);
    });
    return tabId;
  } catch (error) {
    console.error('Failed to replace generated PDF', error);
    app().updateTab(tabId, { loading: false });
    app().showToast(`Could not update result: ${errorText(error)}`);
    return null;
  }
}

/** One blank US Letter page in a new unsaved tab. */
export async function newBlankPdf(): Promise<void> {
  const { PDFDocument } = await import('@cantoo/pdf-lib');
  const doc = await PDFDocument.create();
  doc.addPage(BLANK_PAGE_SIZE);
  await openPdfBytes(await doc.save(), 'Untitled.pdf');
}

export const OPEN_DIALOG_FILTERS = [
  { name: 'PDF & images', extensions: ['pdf', 'png', 'jpg', 'jpeg'] },
  { name: 'PDF documents', extensions: ['pdf'] },
  { name: 'Images', extensions: ['png', 'jpg', 'jpeg'] },
];

/** The Open command: the chosen PDFs open one after another, in the order given. */
export async function openFileDialog(): Promise<void> {
  let chosen: string | string[] | null;
  try {
    chosen = await openDialog({ title: 'Open PDF', multiple: true, filters: OPEN_DIALOG_FILTERS });
  } catch (error) {
    console.error('Open dialog failed', error);
    app().showToast(`Could not open: ${errorText(error)}`);
    return;
  }
  if (chosen === null) return;
  const paths = Array.isArray(chosen) ? chosen : [chosen];
  for (const path of paths) {
    if (path.toLowerCase().endsWith('.pdf')) await openPdfPath(path);
  }
  const pictures = paths.filter((path) => steps.isPicturePath(path));
  if (pictures.length > 0) await steps.openPictures(pictures);
}
