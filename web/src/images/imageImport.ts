// Pictures turned into documents: image files into a new PDF of one page
// each, and a picture placed on the current page as an image stamp.

import { toBase64 } from '../encoding/base64';
import { baseName, errorText } from '../document/names';
import { openPdfBytes } from '../document/open';
import { newAnnotId } from '../markup/ids';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { declaredPixelSize, fitsPixelBound, MAX_MARKUP_IMAGE_PIXELS } from '../markup/pictures';
import { imageDataUrl, imagePixelSize, prepareImage, type PreparedImage } from './prepare';
import { readFileBytes } from '../native';

/** An image pixel counts as 0.75 point (96 pixels per inch). */
export const IMAGE_PT_PER_PX = 0.75;
/** A placed picture takes at most this share of the page's width and of its height. */
const PLACED_SHARE = 0.45;
const PLACED_COLOR = '#111827';

export const IMAGE_PLACED_TOAST = 'Image placed — drag to move, corner handles to resize';
export const CONVERT_FAILED = 'Could not convert image: ';

/**
 * The endings of the image files that opening and dropping take: the pictures the program
 * imports, and the HEIC photos it refuses with a message rather than ignoring them.
 */
export const IMAGE_FILE_ENDINGS = ['.png', '.jpg', '.jpeg', '.heic', '.heif'];

export function isImagePath(path: string): boolean {
  const lower = path.toLowerCase();
  return IMAGE_FILE_ENDINGS.some((ending) => lower.endsWith(ending));
}

/** One page per picture, each the picture's pixel size at 0.75 point per pixel. */
export async function imagesToPdfBytes(images: readonly PreparedImage[]): Promise<Uint8Array> {
  const { PDFDocument } = await import('@cantoo/pdf-lib');
  const doc = await PDFDocument.create();
  for (const image of images) {
    const embedded = image.isPng
      ? await doc.embedPng(image.bytes)
      : await doc.embedJpg(image.bytes);
    const width = embedded.width * IMAGE_PT_PER_PX;
    const height = embedded.height * IMAGE_PT_PER_PX;
    doc.addPage([width, height]).drawImage(embedded, { x: 0, y: 0, width, height });
  }
  return doc.save();
}

/** "IMG_0412.JPG" with two more photos gives "IMG_0412 +2.pdf". */
export function imagePdfName(paths: readonly string[]): string {
  const first = baseName(paths[0] ?? '').replace(/\.[A-Za-z0-9]+$/, '');
  return `${first}${paths.length > 1 ? ` +${paths.length - 1}` : ''}.pdf`;
}

export async function openImagesAsPdf(
  images: readonly PreparedImage[],
  name: string,
): Promise<void> {
  try {
    await openPdfBytes(await imagesToPdfBytes(images), name);
  } catch (error) {
    console.error('Image conversion failed', error);
    useAppStore.getState().showToast(CONVERT_FAILED + errorText(error));
  }
}

async function readImage(path: string): Promise<PreparedImage> {
  return prepareImage(await readFileBytes(path), baseName(path));
}

/** The image files, in order, as one new PDF. */
export async function openImagePathsAsPdf(paths: readonly string[]): Promise<void> {
  if (paths.length === 0) return;
  let images: PreparedImage[];
  try {
    images = [];
    for (const path of paths) images.push(await readImage(path));
  } catch (error) {
    console.error('Image conversion failed', error);
    useAppStore.getState().showToast(CONVERT_FAILED + errorText(error));
    return;
  }
  await openImagesAsPdf(images, imagePdfName(paths));
}

export interface PlacedBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The picture at 0.75 point per pixel, shrunk to 45 % of the page at most, never enlarged, centred. */
export function placedImageBox(
  pixels: { width: number; height: number },
  page: { width: number; height: number },
): PlacedBox {
  const width = pixels.width * IMAGE_PT_PER_PX;
  const height = pixels.height * IMAGE_PT_PER_PX;
  const f = Math.min((PLACED_SHARE * page.width) / width, (PLACED_SHARE * page.height) / height, 1);
  const w = width * f;
  const h = height * f;
  return { x: (page.width - w) / 2, y: (page.height - h) / 2, w, h };
}

/** Places the picture on the tab's current page as an image stamp; false without a shown document. */
export async function insertImageOnPage(tabId: string, bytes: Uint8Array): Promise<boolean> {
  const doc = useDocStore.getState().docs[tabId];
  const page = doc ? Math.min(Math.max(1, doc.currentPage), doc.pageSizes.length) : 0;
  const pageSize = doc?.pageSizes[page - 1];
  if (!pageSize) return false;
  const image = await prepareImage(bytes);
  // Saving decodes a PNG whole: refused by its header before anything decodes it.
  const declared = declaredPixelSize(image.bytes);
  if (declared && !fitsPixelBound(image.bytes, { pixels: MAX_MARKUP_IMAGE_PIXELS })) {
    throw new Error(
      `the image is ${declared.width} × ${declared.height} pixels; at most ${MAX_MARKUP_IMAGE_PIXELS / 1e6} million can be placed`,
    );
  }
  const box = placedImageBox(await imagePixelSize(image), pageSize);
  const annots = useAnnotStore.getState();
  const id = newAnnotId();
  annots.addAnnot(tabId, {
    id,
    page,
    color: PLACED_COLOR,
    opacity: 1,
    type: 'stamp',
    imageData: imageDataUrl(image, toBase64(image.bytes)),
    ...box,
  });
  annots.setTool('select');
  annots.setSelected(tabId, id);
  useAppStore.getState().showToast(IMAGE_PLACED_TOAST);
  return true;
}

/** Places each file in turn; a file that cannot be read or decoded stops here, the ones before it stay. */
export async function insertImagePathsOnPage(
  tabId: string,
  paths: readonly string[],
): Promise<boolean> {
  let placed = false;
  for (const path of paths) {
    const bytes = await readFileBytes(path);
    try {
      if (await insertImageOnPage(tabId, bytes)) placed = true;
    } catch (error) {
      throw new Error(`${baseName(path)}: ${errorText(error)}`, { cause: error });
    }
  }
  return placed;
}
