// Photos made small enough for lists, the AI and report pages: decoded upright
// by the web view, drawn smaller and re-encoded as JPEG in the codec workers.

import { toBase64 } from '../encoding/base64';
import { scaledJpeg } from '../images/codec/codecWorkers';
import { readFileBytes } from '../native';

export const CAPTION_LONG_SIDE = 800;
export const PAIRING_LONG_SIDE = 384;
const JPEG_QUALITY = 0.8;

export interface ImageBlock {
  type: 'image';
  source: { type: 'base64'; media_type: 'image/jpeg'; data: string };
}

export function mimeTypeForName(name: string): 'image/png' | 'image/jpeg' {
  return name.toLowerCase().endsWith('.png') ? 'image/png' : 'image/jpeg';
}

// Scaled as the web view draws by default: photos for lists, the AI and pages need no finer filter.
const PHOTO_SMOOTHING: ImageSmoothingQuality = 'low';

/** The photo decoded upright, drawn to fit `longSide` and encoded as a JPEG, off the page's thread. */
function scaledPhoto(bytes: Uint8Array, mime: string, longSide: number, quality: number) {
  // The codec takes the buffer over; the caller keeps its bytes.
  return scaledJpeg(
    { kind: 'encoded', bytes: bytes.slice(), mime },
    longSide,
    quality,
    PHOTO_SMOOTHING,
  );
}

export async function downscaleToJpegBase64(
  bytes: Uint8Array,
  mime: string,
  longSide: number,
): Promise<string> {
  return toBase64((await scaledPhoto(bytes, mime, longSide, JPEG_QUALITY)).bytes);
}

export function imageBlock(jpegBase64: string): ImageBlock {
  return { type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: jpegBase64 } };
}

export async function photoImageBlock(path: string, longSide: number): Promise<ImageBlock> {
  const bytes = await readFileBytes(path);
  return imageBlock(await downscaleToJpegBase64(bytes, mimeTypeForName(path), longSide));
}
