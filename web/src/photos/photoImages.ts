import { readFileBytes } from '../native';
// Photos made small enough to send to the AI: decoded upright by the web view,
// drawn smaller on a canvas and re-encoded as JPEG.

export const CAPTION_LONG_SIDE = 800;
export const PAIRING_LONG_SIDE = 384;
// Twice the list's 56 px, for screens of two device pixels to one.
const THUMBNAIL_LONG_SIDE = 112;
const JPEG_QUALITY = 0.8;

export interface ImageBlock {
  type: 'image';
  source: { type: 'base64'; media_type: 'image/jpeg'; data: string };
}

export function mimeTypeForName(name: string): 'image/png' | 'image/jpeg' {
  return name.toLowerCase().endsWith('.png') ? 'image/png' : 'image/jpeg';
}

/** The scaled size: never enlarged, each side at least one pixel. */
export function scaledSize(width: number, height: number, longSide: number): [number, number] {
  const scale = Math.min(1, longSide / Math.max(width, height));
  return [Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale))];
}

/** Draws the decoded picture smaller on a canvas for `encode`; the picture and the canvas are released after. */
async function onScaledCanvas<T>(
  bytes: Uint8Array,
  mime: string,
  longSide: number,
  encode: (canvas: HTMLCanvasElement) => T | Promise<T>,
): Promise<T> {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: mime }));
  const canvas = document.createElement('canvas');
  try {
    [canvas.width, canvas.height] = scaledSize(bitmap.width, bitmap.height, longSide);
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no canvas context');
    context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    return await encode(canvas);
  } finally {
    bitmap.close();
    // A zero-sized canvas gives its pixels back at once.
    canvas.width = 0;
    canvas.height = 0;
  }
}

export function downscaleToJpegBase64(
  bytes: Uint8Array,
  mime: string,
  longSide: number,
): Promise<string> {
  return onScaledCanvas(bytes, mime, longSide, (canvas) => {
    const url = canvas.toDataURL('image/jpeg', JPEG_QUALITY);
    return url.slice(url.indexOf(',') + 1);
  });
}

/**
 * An object URL of a small JPEG of the photo, for lists: a list of full-size pictures would keep
 * every one decoded once it has been shown.
 */
export function thumbnailUrl(jpeg: Uint8Array): Promise<string> {
  return onScaledCanvas(
    jpeg,
    'image/jpeg',
    THUMBNAIL_LONG_SIDE,
    (canvas) =>
      new Promise<string>((resolve, reject) =>
        canvas.toBlob(
          (blob) =>
            blob
              ? resolve(URL.createObjectURL(blob))
              : reject(new Error('thumbnail: encode failed')),
          'image/jpeg',
          JPEG_QUALITY,
        ),
      ),
  );
}

/** The photo upright, at most `longSide` pixels on its longer side, as JPEG bytes. */
export function uprightJpeg(
  bytes: Uint8Array,
  mime: string,
  longSide: number,
  quality: number,
): Promise<Uint8Array> {
  return onScaledCanvas(
    bytes,
    mime,
    longSide,
    (canvas) =>
      new Promise<Uint8Array>((resolve, reject) =>
        canvas.toBlob(
          (blob) =>
            blob
              ? resolve(blob.arrayBuffer().then((buffer) => new Uint8Array(buffer)))
              : reject(new Error('Could not export photo')),
          'image/jpeg',
          quality,
        ),
      ),
  );
}

export function imageBlock(jpegBase64: string): ImageBlock {
  return { type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: jpegBase64 } };
}

export async function photoImageBlock(path: string, longSide: number): Promise<ImageBlock> {
  const bytes = await readFileBytes(path);
  return imageBlock(await downscaleToJpegBase64(bytes, mimeTypeForName(path), longSide));
}
