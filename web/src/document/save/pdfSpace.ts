// From markup coordinates (points from the displayed visible box's top-left
// corner, y down) to PDF user space of a page. Every writer of markups into
// PDF content converts through here.

import type { PDFPage } from '@cantoo/pdf-lib';
import type { Box } from '../../markup';

export interface PdfBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where a page's markups are measured from: its rotation and visible box. */
export interface PageFrame {
  rotation: number;
  box: PdfBox;
  /** Height of the media box, for SVG-style paths anchored at its top. */
  mediaHeight: number;
}

const MIN_VISIBLE = 1;

/** The media box and crop box intersected; the media box when that is under 1 pt either way. */
export function visibleBox(page: PDFPage): PdfBox {
  const media = page.getMediaBox();
  const crop = page.getCropBox();
  const x = Math.max(media.x, crop.x);
  const y = Math.max(media.y, crop.y);
  const width = Math.min(media.x + media.width, crop.x + crop.width) - x;
  const height = Math.min(media.y + media.height, crop.y + crop.height) - y;
  if (width < MIN_VISIBLE || height < MIN_VISIBLE) return media;
  return { x, y, width, height };
}

export function pageFrame(page: PDFPage): PageFrame {
  const rotation = ((page.getRotation().angle % 360) + 360) % 360;
  return { rotation, box: visibleBox(page), mediaHeight: page.getMediaBox().height };
}

/**
 * The largest number a PDF of this program carries in its drawings and
 * rectangles (the classic limit of PDF readers), far beyond any page.
 */
export const PDF_NUMBER_LIMIT = 32_767;

/**
 * Refuses a number no PDF should carry: a markup whose drawing would hold one
 * is left out of the file rather than written with NaN or a 309-digit number.
 */
export function checkPdfNumbers(...values: number[]): void {
  for (const value of values) {
    if (!Number.isFinite(value) || Math.abs(value) > PDF_NUMBER_LIMIT) {
      throw new RangeError(`A markup's drawing holds the number ${value}, out of a page's range`);
    }
  }
}

export function toPdfPoint(frame: PageFrame, x: number, y: number): [number, number] {
  const point = turned(frame, x, y);
  checkPdfNumbers(...point);
  return point;
}

function turned(frame: PageFrame, x: number, y: number): [number, number] {
  const { x: bx, y: by, width: bw, height: bh } = frame.box;
  switch (frame.rotation) {
    case 90:
      return [bx + y, by + x];
    case 180:
      return [bx + bw - x, by + y];
    case 270:
      return [bx + bw - y, by + bh - x];
    default:
      return [bx + x, by + bh - y];
  }
}

/** The PDF rectangle spanned by a markup box's converted corners. */
export function toPdfRect(frame: PageFrame, { x, y, w, h }: Box): PdfBox {
  const [ax, ay] = toPdfPoint(frame, x, y);
  const [bx, by] = toPdfPoint(frame, x + w, y + h);
  return {
    x: Math.min(ax, bx),
    y: Math.min(ay, by),
    width: Math.abs(bx - ax),
    height: Math.abs(by - ay),
  };
}
