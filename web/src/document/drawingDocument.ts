// pdf.js loads each document's fonts into a document and draws text with
// them on that document's canvases. Loaded into the window's own document, a
// font restyles and repaints the whole window (some 150 ms with a document
// open), and every page edit makes a new pdf.js document whose fonts load
// again. A hidden frame of our own origin holds them instead: its document
// shows nothing, so nothing on screen is restyled.

let frame: HTMLIFrameElement | undefined;

/** The document pdf.js loads fonts into; none where there is no web view (the unit tests). */
export function drawingDocument(): Document | undefined {
  if (typeof document === 'undefined' || typeof Worker === 'undefined') return undefined;
  if (!frame?.isConnected) {
    frame = document.createElement('iframe');
    frame.hidden = true;
    frame.tabIndex = -1;
    frame.setAttribute('aria-hidden', 'true');
    document.body.append(frame);
  }
  return frame.contentDocument ?? undefined;
}

/**
 * A canvas pdf.js can draw a page on with the fonts it loaded. Once drawn it
 * can be shown in the window or copied from: its pixels stay as drawn.
 */
export function drawingCanvas(width: number, height: number): HTMLCanvasElement {
  const canvas = (drawingDocument() ?? document).createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** Gives a canvas's pixels back at once, not at the collector's pace. */
export function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}
