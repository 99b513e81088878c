// Text recognition: making the open document searchable, OCR of a file on disk
// for the batch dialog, and the test that decides whether a document looks scanned.

import { copyBytes } from '../document/copyBytes';
import { derivedName, errorText } from '../document/names';
import { openPdfBytes } from '../document/open';
import { destroyPdf, loadPdf } from '../document/pdf';
import {
  currentBytes,
  docReader,
  getDocEntry,
  getPageText,
  patchDocEntry,
  replaceDocPdf,
  replaceOriginalBytes,
} from '../document/registry';
import {
  cancelJob,
  cancelRequested,
  cleanupJob,
  invoke,
  isCancelled,
  isToolUnavailable,
  type JobHandle,
  type JobProgress,
  newJobId,
  onJobProgress,
  readJobFile,
  stageBytes,
  writeBytes,
} from '../native';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';

export const AUTO_OCR_MAX_PAGES = 50;
export const MADE_SEARCHABLE_TOAST = 'Made searchable — Save keeps the text layer in the file';
export const OCR_UNAVAILABLE_TOAST = 'Text recognition isn’t available in this build.';

// pdf.js operator numbers of paintImageXObject, paintInlineImageXObject and paintImageXObjectRepeat.
const IMAGE_OPERATORS = new Set([85, 86, 88]);
const SCAN_TEST_PAGES = 5;
const SCAN_TEXT_LIMIT = 100;
const SCAN_TEXT_PER_PAGE = 20;

type ProgressHandler = (progress: JobProgress) => void;

/**
 * What an OCR run is doing, for its banner or batch row: the pages are
 * rendered before the first one is recognised, which takes a while.
 */
export function ocrProgressText(page: number, total: number): string {
  if (page > 0) return `page ${page} of ${total}`;
  if (total <= 0) return 'preparing pages…';
  return `preparing ${total} ${total === 1 ? 'page' : 'pages'}…`;
}

const docs = () => useDocStore.getState();

/** Runs `ocr_document` on a file; the job's folder is removed whatever happens. */
async function recognise(
  jobId: string,
  onProgress: ProgressHandler,
  input: () => Promise<string>,
): Promise<Uint8Array> {
  let unsubscribe: (() => void) | null = null;
  try {
    unsubscribe = await onJobProgress(jobId, (progress) => {
      // A cancel sent before the host had registered the job was dropped: the
      // first progress shows it is registered now.
      if (cancelRequested(jobId)) void cancelJob(jobId);
      onProgress(progress);
    });
    const inputPath = await input();
    if (cancelRequested(jobId)) throw new Error('cancelled');
    const outputPath = await invoke<string>('ocr_document', { jobId, inputPath });
    return await readJobFile(outputPath);
  } finally {
    unsubscribe?.();
    await cleanupJob(jobId);
  }
}

/** OCR of the tab's current bytes, staged as "input.pdf" in the job's folder. */
export function startOcrJob(tabId: string, onProgress: ProgressHandler): JobHandle {
  const jobId = newJobId();
  const done = (async () => {
    const bytes = currentBytes(tabId);
    if (!bytes) throw new Error('No document bytes');
    return recognise(jobId, onProgress, () => stageBytes(jobId, 'input.pdf', bytes));
  })();
  return { jobId, done };
}

/** OCR of a file where it lies; the result is also written to the output path. */
export function ocrFileToPath(
  inputPath: string,
  outputPath: string,
  onProgress: ProgressHandler,
): JobHandle {
  const jobId = newJobId();
  const done = (async () => {
    const bytes = await recognise(jobId, onProgress, () => Promise.resolve(inputPath));
    await writeBytes(outputPath, bytes);
    return bytes;
  })();
  return { jobId, done };
}

async function takeResult(tabId: string, bytes: Uint8Array): Promise<void> {
  const app = useAppStore.getState();
  const entry = getDocEntry(tabId);
  if (!entry) return;
  if (entry.working) {
    // Page edits stay in their tab; the searchable copy is a document of its own.
    const name = app.tabs.find((tab) => tab.id === tabId)?.name ?? '';
    await openPdfBytes(bytes, derivedName(name, 'searchable'));
    return;
  }
  const pdf = await loadPdf(await copyBytes(bytes));
  if (getDocEntry(tabId) !== entry) {
    destroyPdf(pdf);
    return;
  }
  replaceOriginalBytes(tabId, bytes);
  // The text is laid over the pages as they were: what was read of them holds.
  replaceDocPdf(tabId, pdf, { samePages: true });
  const view = docs().docs[tabId];
  if (view) docs().patchDoc(tabId, { version: view.version + 1, scanned: false });
  patchDocEntry(tabId, { replacedSinceSave: true });
  app.markUnsaved(tabId, 'content', true);
  app.showToast(MADE_SEARCHABLE_TOAST);
}

/** Makes the tab's document searchable; one job per tab, `auto` when opening started it. */
export async function runOcr(tabId: string, auto = false): Promise<void> {
  const view = docs().docs[tabId];
  if (!view || view.ocrJobId !== null || (auto && view.ocrUnavailable)) return;
  const job = startOcrJob(tabId, ({ page, total }) => {
    docs().patchDoc(tabId, { ocrProgress: { page, total } });
  });
  docs().patchDoc(tabId, { ocrJobId: job.jobId, ocrProgress: { page: 0, total: view.pageCount } });
  try {
    await takeResult(tabId, await job.done);
  } catch (error) {
    if (isCancelled(error)) return;
    if (isToolUnavailable(error)) {
      docs().patchDoc(tabId, { ocrUnavailable: true });
      if (!auto) useAppStore.getState().showToast(OCR_UNAVAILABLE_TOAST);
      return;
    }
    console.error('OCR failed', error);
    useAppStore.getState().showToast(`OCR failed: ${errorText(error)}`);
  } finally {
    docs().patchDoc(tabId, { ocrJobId: null, ocrProgress: null });
  }
}

/** True when the page paints a picture. */
export async function pageHasImages(tabId: string, page: number): Promise<boolean> {
  const read = await docReader(tabId)(async (pdf) => {
    const { fnArray } = await (await pdf.getPage(page)).getOperatorList();
    return fnArray.some((fn) => IMAGE_OPERATORS.has(fn));
  });
  return read?.value ?? false;
}

/** Little text on the first pages and at least one of them painting a picture. */
export async function looksScanned(tabId: string, pageCount: number): Promise<boolean> {
  try {
    const k = Math.min(SCAN_TEST_PAGES, pageCount);
    if (k <= 0) return false;
    let chars = 0;
    for (let page = 1; page <= k; page++) {
      chars += (await getPageText(tabId, page)).trim().length;
      if (chars > SCAN_TEXT_LIMIT) return false;
    }
    if (chars >= SCAN_TEXT_PER_PAGE * k) return false;
    for (let page = 1; page <= k; page++) {
      if (await pageHasImages(tabId, page)) return true;
    }
    return false;
  } catch {
    return false;
  }
}
