// Pictures the user adds to the stamp and signature libraries: one PNG or
// JPEG chosen in the native dialog, told apart by its first bytes, kept as a
// data URL of those bytes. Large pictures are refused: every later start
// reads the whole library, and a kit carrying it takes images up to 2 MB.

import { baseName } from '../document/names';
import { imageKind, imagePixelSize, preparedImageDataUrl } from '../images/prepare';
import { openDialog, readFileBytes } from '../native';
import { oversizedPictureText } from '../stores/libraries';

export const IMPORT_FAILED = 'Could not import image: ';

export const MAX_LIBRARY_IMAGE_BYTES = 2 * 1024 * 1024;

const IMAGE_FILTERS = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg'] }];

export interface LibraryImage {
  /** The file's name without its picture ending. */
  name: string;
  dataUrl: string;
  width: number;
  height: number;
}

/** One chosen file's path, or null when the dialog was cancelled. */
export async function chooseImagePath(): Promise<string | null> {
  const chosen = await openDialog({ filters: IMAGE_FILTERS });
  return typeof chosen === 'string' ? chosen : null;
}

export function imageName(path: string): string {
  return baseName(path).replace(/\.(png|jpe?g)$/i, '');
}

const megabytes = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

/** The picture as the libraries keep it; fails with a text that says why it is refused. */
export async function libraryImageOf(path: string, bytes: Uint8Array): Promise<LibraryImage> {
  const kind = imageKind(bytes);
  if (kind !== 'png' && kind !== 'jpeg') throw new Error('the file is not a PNG or JPEG image');
  if (bytes.length > MAX_LIBRARY_IMAGE_BYTES) {
    throw new Error(`the image is ${megabytes(bytes.length)}; at most 2 MB can be kept`);
  }
  const oversized = oversizedPictureText(bytes);
  if (oversized) throw new Error(oversized);
  const image = { bytes, isPng: kind === 'png' };
  const { width, height } = await imagePixelSize(image);
  return { name: imageName(path), dataUrl: preparedImageDataUrl(image), width, height };
}

/** Reads the file at `path` into a library picture. */
export async function readLibraryImage(path: string): Promise<LibraryImage> {
  return libraryImageOf(path, await readFileBytes(path));
}

/** The natural size of a picture given as a data URL, read by decoding it. */
export async function dataUrlPixelSize(
  dataUrl: string,
): Promise<{ width: number; height: number }> {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  return { width: image.naturalWidth, height: image.naturalHeight };
}
