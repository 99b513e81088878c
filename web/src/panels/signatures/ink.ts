// Signature images: the ink of a drawing surface trimmed to its box, and a
// typed name rendered in a script face.

import { releaseCanvas } from '../../document/drawingDocument';

/** A pixel is ink above this alpha (of 255). */
const INK_ALPHA = 8;
const MARGIN = 6;
const TYPE_SIZE = 64;
const TYPE_RESOLUTION = 2;

export interface PixelBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The ink's box widened by the margin and clamped; null without ink at least two pixels each way. */
export function inkBox(rgba: Uint8ClampedArray, width: number, height: number): PixelBox | null {
  let minX = width;
  let minY = height;
  let maxX = -1;
  let maxY = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (rgba[(y * width + x) * 4 + 3]! <= INK_ALPHA) continue;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  if (maxX <= minX || maxY <= minY) return null;
  const x = Math.max(0, minX - MARGIN);
  const y = Math.max(0, minY - MARGIN);
  return {
    x,
    y,
    w: Math.min(width, maxX + 1 + MARGIN) - x,
    h: Math.min(height, maxY + 1 + MARGIN) - y,
  };
}

/** The surface's ink on a surface of its own size, as a PNG data URL; null with no ink. */
export function trimToInk(canvas: HTMLCanvasElement): string | null {
  const context = canvas.getContext('2d');
  if (!context || canvas.width === 0 || canvas.height === 0) return null;
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
  const box = inkBox(pixels.data, canvas.width, canvas.height);
  if (!box) return null;
  const out = document.createElement('canvas');
  out.width = box.w;
  out.height = box.h;
  out.getContext('2d')?.putImageData(context.getImageData(box.x, box.y, box.w, box.h), 0, 0);
  return out.toDataURL('image/png');
}

export const typedFont = (family: string, size = TYPE_SIZE) => `${size}px "${family}"`;

/** The typed name drawn in the face and ink, trimmed; null for a blank text. */
export async function renderTypedSignature(
  text: string,
  family: string,
  color: string,
): Promise<string | null> {
  if (!text.trim()) return null;
  await document.fonts.load(typedFont(family), text);
  const canvas = document.createElement('canvas');
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.font = typedFont(family);
  const width = context.measureText(text).width;
  canvas.width = TYPE_RESOLUTION * (Math.ceil(width) + 40);
  canvas.height = Math.floor(TYPE_RESOLUTION * 1.8 * TYPE_SIZE);
  context.scale(TYPE_RESOLUTION, TYPE_RESOLUTION);
  context.font = typedFont(family);
  context.fillStyle = color;
  context.textBaseline = 'middle';
  context.fillText(text, 20, 0.9 * TYPE_SIZE);
  const trimmed = trimToInk(canvas);
  releaseCanvas(canvas);
  return trimmed;
}
