// Each package photo is decoded, turned upright and scaled by the host once, off the page's thread, to the size
// its page shows it: the board's previews and every build read that one copy, and a rebuild finds it again.

import { getFileSize, invoke, newJobId, readFileBytes } from '../native';
import type { PreviewedPhoto } from '../photos/photoImport';

// The long side of a photo on a full Letter page at about 200 dpi.
const PHOTO_LONG_SIDE = 2400;
const PHOTO_QUALITY = 82;
// The largest card and the inspector show a photo at most about this wide; the host makes this copy from the
// same decoded picture, so the board decodes no large picture at all and keeps little of it.
const PREVIEW_LONG_SIDE = 480;

interface Copy {
  size: number;
  imported: Promise<PreviewedPhoto>;
}

let jobId: string | null = null;
const copies = new Map<string, Copy>();
let numbered = 0;

/** The photo's scaled copy, made on first use and again only when the file's size changed. */
export async function photoCopy(path: string): Promise<PreviewedPhoto> {
  const size = await getFileSize(path);
  const known = copies.get(path);
  if (known && known.size === size) return known.imported;
  jobId ??= newJobId();
  const imported = invoke<PreviewedPhoto>('import_photo', {
    jobId,
    path,
    index: numbered++,
    maxDim: PHOTO_LONG_SIDE,
    quality: PHOTO_QUALITY,
    previewDim: PREVIEW_LONG_SIDE,
  });
  copies.set(path, { size, imported });
  // A failure is not kept: the file may be fixed.
  imported.catch(() => {
    if (copies.get(path)?.imported === imported) copies.delete(path);
  });
  return imported;
}

/** The scaled copy's JPEG bytes; a copy removed from its folder is made again. */
export async function photoCopyBytes(path: string): Promise<Uint8Array> {
  try {
    return await readFileBytes((await photoCopy(path)).jpegPath);
  } catch {
    copies.delete(path);
    return readFileBytes((await photoCopy(path)).jpegPath);
  }
}
