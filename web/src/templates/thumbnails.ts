// First-page pictures of templates, kept for the page's life by path and width, and between runs with the digest
// of the file they were drawn from, so a start does not draw them again through the renderer; a failure is not
// kept, so a later card tries again.

import { drawingCanvas, releaseCanvas } from '../document/drawingDocument';
import { destroyPdf, loadPdf } from '../document/pdf';
import { sha256Hex } from '../encoding/digest';
import { loadAppData, readFileBytes, saveAppData } from '../native';

export const CARD_THUMBNAIL_WIDTH = 160;
export const LIBRARY_THUMBNAIL_WIDTH = 120;

export type Thumbnail =
  { state: 'image'; url: string } | { state: 'missing' } | { state: 'failed' };

const cache = new Map<string, string>();

const STORED_KEY = 'template-thumbnails';
const PICTURE_PREFIX = 'data:image/png;base64,';

interface StoredPicture {
  digest: string;
  url: string;
}

let stored: Promise<Map<string, StoredPicture>> | null = null;

// Read once per page; an entry of the wrong shape is dropped.
function storedPictures(): Promise<Map<string, StoredPicture>> {
  stored ??= loadAppData(STORED_KEY).then((value) => {
    const pictures = new Map<string, StoredPicture>();
    const entries = (value as { pictures?: unknown } | null)?.pictures;
    if (typeof entries !== 'object' || entries === null) return pictures;
    for (const [key, entry] of Object.entries(entries as Record<string, unknown>)) {
      const { digest, url } = (entry ?? {}) as Partial<StoredPicture>;
      if (typeof digest === 'string' && typeof url === 'string' && url.startsWith(PICTURE_PREFIX)) {
        pictures.set(key, { digest, url });
      }
    }
    return pictures;
  });
  return stored;
}

// One write at a time, each of the whole record as it is then; pictures drawn meanwhile go with the next.
let writing: Promise<void> | null = null;
let writeAgain = false;
function writeStored(pictures: Map<string, StoredPicture>): void {
  if (writing) {
    writeAgain = true;
    return;
  }
  writing = (async () => {
    try {
      do {
        writeAgain = false;
        // Pictures can always be drawn again: a damaged record holds nothing worth keeping.
        await saveAppData(
          STORED_KEY,
          { pictures: Object.fromEntries(pictures) },
          { replaceUnreadable: true },
        );
      } while (writeAgain);
    } catch (error) {
      // The pictures stay in memory; the next one drawn tries the write again.
      console.error('Could not keep the template thumbnails', error);
    } finally {
      writing = null;
    }
  })();
}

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
      releaseCanvas(canvas);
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
  let bytes: Uint8Array<ArrayBuffer>;
  try {
    bytes = await readFileBytes(path);
  } catch {
    return { state: 'missing' };
  }
  const [pictures, digest] = await Promise.all([storedPictures(), sha256Hex(bytes)]);
  const kept = pictures.get(key);
  if (kept?.digest === digest) {
    cache.set(key, kept.url);
    return { state: 'image', url: kept.url };
  }
  try {
    const url = await renderInTurn(bytes, width, wanted);
    cache.set(key, url);
    pictures.set(key, { digest, url });
    writeStored(pictures);
    return { state: 'image', url };
  } catch (error) {
    // Nobody is waiting for a picture that is no longer wanted.
    if (wanted.aborted) return { state: 'failed' };
    console.error('Could not draw the template thumbnail', error);
    return { state: 'failed' };
  }
}
