// The pictures of stamps and signatures, sized by their headers: a PNG or
// JPEG says how many pixels it holds before anything decodes it, so a picture
// too large to draw is refused while it is still a few bytes.

/**
 * The largest picture a stamp or signature markup holds (a 24-megapixel
 * photo): the PDF writer decodes a PNG whole, at some 28 bytes a pixel.
 */
export const MAX_MARKUP_IMAGE_PIXELS = 24_000_000;

const PNG_START = [137, 80, 78, 71];
const JPEG_START = [255, 216, 255];

const startsWith = (bytes: Uint8Array, prefix: readonly number[]) =>
  prefix.every((byte, i) => bytes[i] === byte);

/** PNG or JPEG by the first bytes; null for anything else. */
export function pictureType(bytes: Uint8Array): 'png' | 'jpeg' | null {
  if (startsWith(bytes, PNG_START)) return 'png';
  if (startsWith(bytes, JPEG_START)) return 'jpeg';
  return null;
}

/**
 * The pixel size a PNG or JPEG declares in its header, read without decoding
 * it, so a picture too large to keep is refused before it fills the memory;
 * null when the header holds none.
 */
export function declaredPixelSize(bytes: Uint8Array): { width: number; height: number } | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const type = pictureType(bytes);
  if (type === 'png') {
    if (bytes.length < 24 || String.fromCharCode(...bytes.subarray(12, 16)) !== 'IHDR') return null;
    return { width: view.getUint32(16), height: view.getUint32(20) };
  }
  if (type !== 'jpeg') return null;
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

/** How large a picture the program takes in, by the pixel size its header declares. */
export interface PixelBound {
  pixels: number;
  side?: number;
}

/** Whether a PNG or JPEG declares a size within the bound; false when it declares none. */
export function fitsPixelBound(bytes: Uint8Array, bound: PixelBound): boolean {
  const size = declaredPixelSize(bytes);
  if (!size || size.width < 1 || size.height < 1) return false;
  const side = Math.max(size.width, size.height);
  return size.width * size.height <= bound.pixels && side <= (bound.side ?? Infinity);
}
