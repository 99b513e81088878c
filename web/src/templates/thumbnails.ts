// First-page pictures of templates, kept for the page's life by path and width; a failure is not kept, so a
// later card tries again.

import { drawingCanvas } from '../document/drawingDocument';
import { destroyPdf, loadPdf } from '../document/pdf';
import { readFileBytes } from '../native';

export const CARD_THUMBNAIL_WIDTH = 160;
export const LIBRARY_THUMBNAIL_WIDTH = 120;

export type Thumbnail =
  { state: 'image'; url: string } | { state: 'missing' } | { state: 'failed' };

const cache = new Map<string, string>();

// One at a time: the pictures share the one renderer worker with the documents, and a document
// opened while the start page is still drawing them waits behind one picture, not all of them.
let drawing: Promise<unknown> = Promise.resolve();

// A picture whose card has gone by its turn (the start page gives way to an
// opened document) is not drawn: the document's pages would wait behind it.
function renderInTurn(bytes: Uint8Array, width: number, wanted: AbortSignal): Promise<string> {
  const turn = drawing.then(() => {
    wanted.throwIfAborted();
    return renderFirstPage(bytes, width);
  });
  drawing = turn.catch(() => undefined);
  return turn;
}

async function renderFirstPage(bytes: Uint8Array, width: number): Promise<string> {
  const pdf = await loadPdf(bytes);
  try {
    const page = await pdf.getPage(1);
    const base = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: width / base.width });
    const canvas = drawingCanvas(Math.round(viewport.width), Math.round(viewport.height));
    try {
      await page.render({ canvas, viewport, background: '#ffffff' }).promise;
      return canvas.toDataURL('image/png');
    } finally {
      canvas.width = 0;
      canvas.height = 0;
    }
  } finally {
    destroyPdf(pdf);
  }
}

/**
 * Page 1 of the template at the width, or why there is none: its file is gone,
 * or it would not render. Not drawn once `wanted` is aborted before its turn.
 */
export async function templateThumbnail(
  path: string,
  width: number,
  wanted: AbortSignal,
): Promise<Thumbnail> {
  const key = `${width}:${path}`;
  const cached = cache.get(key);
  if (cached) return { state: 'image', url: cached };
  let bytes: Uint8Array;
  try {
    bytes = await readFileBytes(path);
  } catch {
    return { state: 'missing' };
  }
  try {
    const url = await renderInTurn(bytes, width, wanted);
    cache.set(key, url);
    return { state: 'image', url };
  } catch (error) {
    // Nobody is waiting for a picture that is no longer wanted.
    if (wanted.aborted) return { state: 'failed' };
    console.error('Could not draw the template thumbnail', error);
    return { state: 'failed' };
  }
}
