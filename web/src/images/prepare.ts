// Pictures as the PDF writer takes them: PNG or JPEG bytes, told apart by
// their first bytes (a file's name says nothing about what it holds).

import { fromBase64, toBase64 } from '../encoding/base64';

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

function startsWith(bytes: Uint8Array, prefix: readonly number[], at = 0): boolean {
  return prefix.every((byte, i) => bytes[at + i] === byte);
}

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
  if (startsWith(bytes, [137, 80, 78, 71])) return 'png';
  if (startsWith(bytes, [255, 216, 255])) return 'jpeg';
  if (isHeif(bytes)) return 'heif';
  return 'other';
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
    canvas.width = 0;
    canvas.height = 0;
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

/**
 * The pixel size a PNG or JPEG declares in its header, read without decoding
 * it, so a picture too large to keep is refused before it fills the memory;
 * null when the header holds none.
 */
export function declaredPixelSize(bytes: Uint8Array): { width: number; height: number } | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const kind = imageKind(bytes);
  if (kind === 'png') {
    if (bytes.length < 24 || ascii(bytes, 12, 16) !== 'IHDR') return null;
    return { width: view.getUint32(16), height: view.getUint32(20) };
  }
  if (kind !== 'jpeg') return null;
  // Segments after the start marker, up to the frame header (SOF0 to SOF15 less DHT, JPG and DAC).
  let at = 2;
  while (at + 9 <= bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1]!;
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return { width: view.getUint16(at + 7), height: view.getUint16(at + 5) };
    }
    at += 2 + view.getUint16(at + 2);
  }
  return null;
}

/**
 * The largest picture a stamp or signature markup holds (a 24-megapixel
 * photo): the PDF writer decodes a PNG whole, at some 28 bytes a pixel.
 */
export const MAX_MARKUP_IMAGE_PIXELS = 24_000_000;

/** How large a picture the program takes in, by the pixel size its header declares. */
export interface PixelBound {
  pixels: number;
  side?: number;
}

/**
 * Whether a PNG or JPEG declares a size within the bound, read from its
 * header before anything decodes it; false when it declares none.
 */
export function fitsPixelBound(bytes: Uint8Array, bound: PixelBound): boolean {
  const size = declaredPixelSize(bytes);
  if (!size || size.width < 1 || size.height < 1) return false;
  const side = Math.max(size.width, size.height);
  return size.width * size.height <= bound.pixels && side <= (bound.side ?? Infinity);
}

/** The bytes of a base64 data URL, or null when its payload is not base64. */
export function dataUrlBytes(url: string): Uint8Array | null {
  const comma = url.indexOf(',');
  return comma < 0 ? null : fromBase64(url.slice(comma + 1).replace(/\s+/g, ''));
}
