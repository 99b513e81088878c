// The open document as the first user message of a chat request: the PDF
// itself, a JPEG of every page for a large file, or in text mode the page
// texts with their page numbers. Rebuilt from the current state at each send.

import { drawingCanvas, releaseCanvas } from '../document/drawingDocument';
import type { PDFDocumentProxy } from '../document/pdf';
import { currentBytes, getPageText, getPdf } from '../document/registry';
import { useAiStore } from '../stores/aiStore';
import { useDocStore } from '../stores/docStore';
import { base64OffThread } from './requestBody';

export const VISUAL_MAX_PAGES = 100;
export const VISUAL_PDF_MAX_BYTES = 23 * 1024 * 1024;
export const SNAPSHOT_MAX_SIDE = 1360;
export const SNAPSHOT_QUALITY = 0.8;
export const SNAPSHOT_MAX_BASE64 = 24 * 1024 * 1024;
const SNAPSHOTS_AT_ONCE = 3;
export const TEXT_CONTEXT_TOKEN_LIMIT = 150_000;
const SCANNED_MIN_CHARS = 20;

const EPHEMERAL = { type: 'ephemeral' } as const;

export type ContentBlock =
  | {
      type: 'document';
      source: { type: 'base64'; media_type: 'application/pdf'; data: string };
      cache_control: typeof EPHEMERAL;
    }
  | {
      type: 'image';
      source: { type: 'base64'; media_type: 'image/jpeg'; data: string };
      cache_control?: typeof EPHEMERAL;
    }
  | { type: 'text'; text: string; cache_control?: typeof EPHEMERAL };

export const NOT_READY = 'Document not ready';
export const TOO_LARGE_AS_TEXT =
  'This document is too large to send as text (~150k token limit). Try a smaller document — page-range selection is coming.';
export const SCANNED_TEXT =
  'No readable text in this document — it looks scanned. Run OCR (the OCR button in the toolbar) or enable visual mode in AI settings.';
export const TOO_LARGE_AS_SNAPSHOTS =
  'This document is too large to send to the AI even as page snapshots — try splitting it into smaller sections first.';

export const tooManyPagesForVisual = (pageCount: number) =>
  `Visual mode is limited to ${VISUAL_MAX_PAGES} pages (this document has ${pageCount}). Switch to text mode in AI settings.`;

/** Pixel size of a page's snapshot: the longest side at most 1360, the scale at most 2. */
export function snapshotScale(width: number, height: number): number {
  return Math.min(2, SNAPSHOT_MAX_SIDE / Math.max(width, height));
}

/** Renders one page and gives its JPEG as base64 text (empty when the encoder gives none). */
export type PageSnapshotter = (pdf: PDFDocumentProxy, pageNumber: number) => Promise<string>;

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : '');
    reader.onerror = () => reject(reader.error ?? new Error('could not read the snapshot'));
    reader.readAsDataURL(blob);
  });
}

/** The web view's renderer: one canvas at a time, freed as soon as it is encoded. */
export const renderPageSnapshot: PageSnapshotter = async (pdf, pageNumber) => {
  const page = await pdf.getPage(pageNumber);
  const base = page.getViewport({ scale: 1 });
  const viewport = page.getViewport({ scale: snapshotScale(base.width, base.height) });
  const canvas = drawingCanvas(Math.ceil(viewport.width), Math.ceil(viewport.height));
  try {
    await page.render({ canvas, viewport, background: '#ffffff' }).promise;
    const blob = await new Promise<Blob | null>((resolve) =>
      canvas.toBlob(resolve, 'image/jpeg', SNAPSHOT_QUALITY),
    );
    if (!blob) return '';
    const url = await readAsDataUrl(blob);
    return url.slice(url.indexOf(',') + 1);
  } finally {
    releaseCanvas(canvas);
    page.cleanup();
  }
};

/** A text block and a JPEG block per page, the last carrying the cache mark. */
export async function pageSnapshots(
  tabId: string,
  pageCount: number,
  snapshot: PageSnapshotter = renderPageSnapshot,
): Promise<ContentBlock[]> {
  const pdf = getPdf(tabId);
  if (!pdf) throw new Error(NOT_READY);
  const blocks: ContentBlock[] = [];
  // A few pages ahead are in hand at once, so one page's encoding overlaps the next one's drawing.
  const started = new Map<number, Promise<string>>();
  let next = 1;
  let total = 0;
  for (let page = 1; page <= pageCount; page++) {
    for (; next <= Math.min(page + SNAPSHOTS_AT_ONCE - 1, pageCount); next++) {
      const data = snapshot(pdf, next);
      // Pages after one that ends the run are not waited for.
      data.catch(() => undefined);
      started.set(next, data);
    }
    const data = await started.get(page)!;
    started.delete(page);
    total += data.length;
    // Checked after every page, so an oversized document stops where it crossed the limit.
    if (total > SNAPSHOT_MAX_BASE64) throw new Error(TOO_LARGE_AS_SNAPSHOTS);
    blocks.push({ type: 'text', text: `Page ${page}:` });
    blocks.push({ type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data } });
  }
  const last = blocks[blocks.length - 1];
  if (last) last.cache_control = EPHEMERAL;
  return blocks;
}

/** Every page's text under its "[Page n]" marker. */
export async function documentText(tabId: string): Promise<string> {
  const view = useDocStore.getState().docs[tabId];
  if (!view) throw new Error(NOT_READY);
  const pages: string[] = [];
  for (let page = 1; page <= view.pageCount; page++) {
    pages.push(`[Page ${page}]\n${await getPageText(tabId, page)}`);
  }
  const text = pages.join('\n\n');
  if (text.length / 4 > TEXT_CONTEXT_TOKEN_LIMIT) throw new Error(TOO_LARGE_AS_TEXT);
  // White space does not count: the line breaks between pages alone would pass a long scanned document.
  if (text.replace(/\[Page \d+\]/g, '').replace(/\s+/g, '').length < SCANNED_MIN_CHARS) {
    throw new Error(SCANNED_TEXT);
  }
  return text;
}

/** The content of the first user message: the document, then the user's words. */
export async function buildDocumentContent(
  tabId: string,
  userText: string,
  snapshot: PageSnapshotter = renderPageSnapshot,
): Promise<ContentBlock[]> {
  const words: ContentBlock = { type: 'text', text: userText };
  if (!useAiStore.getState().settings.visualMode) {
    const text = await documentText(tabId);
    return [
      { type: 'text', text: `<document>\n${text}\n</document>`, cache_control: EPHEMERAL },
      words,
    ];
  }
  const view = useDocStore.getState().docs[tabId];
  const bytes = currentBytes(tabId);
  if (!view || !bytes) throw new Error(NOT_READY);
  if (view.pageCount > VISUAL_MAX_PAGES) throw new Error(tooManyPagesForVisual(view.pageCount));
  if (bytes.length > VISUAL_PDF_MAX_BYTES) {
    return [...(await pageSnapshots(tabId, view.pageCount, snapshot)), words];
  }
  return [
    {
      type: 'document',
      source: { type: 'base64', media_type: 'application/pdf', data: await base64OffThread(bytes) },
      cache_control: EPHEMERAL,
    },
    words,
  ];
}
