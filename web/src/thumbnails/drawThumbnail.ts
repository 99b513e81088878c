import { drawingCanvas } from '../document/drawingDocument';
import type { PDFDocumentProxy, PDFPageProxy } from '../document/pdf';
import { getPdf, whenRetired } from '../document/registry';
import { pageRenders, thumbnailPriority } from '../viewer/renderQueue';

const MIN_RATIO = 1.5;
const MAX_RATIO = 3;
// What a draw answers when its document was replaced before it ended.
const RETIRED = Symbol('retired');

/** Device pixels per CSS pixel of a thumbnail: sharp on ordinary screens, bounded on dense ones. */
export function thumbnailRatio(devicePixelRatio: number | undefined): number {
  return Math.min(MAX_RATIO, Math.max(MIN_RATIO, devicePixelRatio || 1));
}

export interface ThumbnailDrawing {
  /** The finished canvas, or null when there is nothing to draw. */
  canvas: Promise<HTMLCanvasElement | null>;
  cancel: () => void;
}

/**
 * Draws the page `width` CSS pixels wide into a new canvas, with the page's
 * own annotations and the document's default layers, after the page views'
 * renders; the caller shows it once finished, so a redraw never blanks the
 * old picture.
 */
export function drawThumbnail(tabId: string, pageNumber: number, width: number): ThumbnailDrawing {
  let cancelled = false;
  let task: ReturnType<PDFPageProxy['render']> | null = null;
  const draw = async (pdf: PDFDocumentProxy) => {
    if (pageNumber > pdf.numPages) return null;
    const page = await pdf.getPage(pageNumber);
    if (cancelled) return null;
    const viewport = page.getViewport({ scale: width / page.getViewport({ scale: 1 }).width });
    const ratio = thumbnailRatio(window.devicePixelRatio);
    const canvas = drawingCanvas(Math.floor(viewport.width * ratio), Math.floor(viewport.height * ratio));
    task = page.render({ canvas, viewport, transform: [ratio, 0, 0, ratio, 0, 0] });
    await task.promise;
    return cancelled ? null : canvas;
  };
  let withdraw!: () => void;
  const canvas = new Promise<HTMLCanvasElement | null>((resolve, reject) => {
    withdraw = pageRenders.enqueue({
      priority: () => thumbnailPriority(tabId, pageNumber),
      run: (done) => {
        // A draw on a document replaced meanwhile may never end: it starts over on
        // the replacement, as the page keeps its picture key across an edit that
        // left it alone and no later draw would come.
        const attempt = (): Promise<HTMLCanvasElement | null> => {
          const pdf = getPdf(tabId);
          if (!pdf || cancelled) return Promise.resolve(null);
          return Promise.race([
            draw(pdf),
            whenRetired(pdf).then((): typeof RETIRED => RETIRED),
          ]).then((drawn) => (drawn === RETIRED ? attempt() : drawn));
        };
        attempt().then(resolve, reject).finally(done);
      },
      // Thumbnails are wanted while mounted: nothing stops them but their own cancel.
      abort: () => undefined,
    });
  });
  return {
    canvas,
    cancel: () => {
      cancelled = true;
      withdraw();
      task?.cancel();
    },
  };
}
