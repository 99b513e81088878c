// Pictures as the PDF writer takes them: PNG or JPEG bytes, told apart by
// their first bytes (a file's name says nothing about what it holds).

import { releaseCanvas } from '../document/drawingDocument';
import { toBase64 } from '../encoding/base64';
import { pictureType } from '../markup/pictures';

export interface PreparedImage {
  bytes: Uint8Array;
  isPng: boolean;
}

export type ImageKind = 'png' | 'jpeg' | 'heif' | 'other';

export const HEIC_REFUSED = "HEIC photos aren't supported yet — export as JPEG from Photos first";

// The brands of an ISO media file that carry HEIC or HEIF pictures.
const HEIF_BRANDS = new Set([
  'heic',
  'heix',
  'hevc',
  'hevx',
  'heim',
  'heis',
  'mif1',
  'msf1',
  'avci',
]);

function ascii(bytes: Uint8Array, from: number, to: number): string {
  return String.fromCharCode(...bytes.subarray(from, to));
}

function isHeif(bytes: Uint8Array): boolean {
  if (bytes.length < 12 || ascii(bytes, 4, 8) !== 'ftyp') return false;
  const boxEnd = Math.min(bytes.length, new DataView(bytes.buffer, bytes.byteOffset).getUint32(0));
  // The major brand, then the compatible brands after the minor version.
  const brands = [ascii(bytes, 8, 12)];
  for (let at = 16; at + 4 <= boxEnd; at += 4) brands.push(ascii(bytes, at, at + 4));
  return brands.some((brand) => HEIF_BRANDS.has(brand));
}

export function imageKind(bytes: Uint8Array): ImageKind {
  return pictureType(bytes) ?? (isHeif(bytes) ? 'heif' : 'other');
}

/** Draws a picture the PDF writer cannot embed at its own size and encodes it as PNG. */
async function reencodeAsPng(bytes: Uint8Array): Promise<Uint8Array> {
  const bitmap = await createImageBitmap(new Blob([bytes.slice()]));
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.getContext('2d')?.drawImage(bitmap, 0, 0);
    const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    releaseCanvas(canvas);
    if (!png) throw new Error('image re-encode failed');
    return new Uint8Array(await png.arrayBuffer());
  } finally {
    bitmap.close();
  }
}

/**
 * PNG and JPEG bytes stay as they are; other pictures the web view can decode become PNG.
 * HEIC and HEIF photos are refused, named by `name` when one is given.
 */
export async function prepareImage(bytes: Uint8Array, name = ''): Promise<PreparedImage> {
  const kind = imageKind(bytes);
  if (kind === 'png' || kind === 'jpeg') return { bytes, isPng: kind === 'png' };
  if (kind === 'heif') throw new Error(name ? `${name}: ${HEIC_REFUSED}` : HEIC_REFUSED);
  return { bytes: await reencodeAsPng(bytes), isPng: true };
}

/** The picture's size in pixels, read by decoding it. */
export async function imagePixelSize(
  image: PreparedImage,
): Promise<{ width: number; height: number }> {
  const bitmap = await createImageBitmap(
    new Blob([image.bytes.slice()], { type: image.isPng ? 'image/png' : 'image/jpeg' }),
  );
  try {
    return { width: bitmap.width, height: bitmap.height };
  } finally {
    bitmap.close();
  }
}

export function imageDataUrl(image: PreparedImage, base64: string): string {
  return `data:image/${image.isPng ? 'png' : 'jpeg'};base64,${base64}`;
}

export const preparedImageDataUrl = (image: PreparedImage) =>
  imageDataUrl(image, toBase64(image.bytes));
