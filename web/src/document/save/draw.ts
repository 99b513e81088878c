// Markups burnt into page content: the one drawing routine every writer uses,
// and flattened copies.

import { PDFDocument, type PDFImage, type PDFPage } from '@cantoo/pdf-lib';
import { embedFonts, type FontSet } from '../../fonts/embedFonts';
import { drawAnnotPdf, type Annot } from '../../markup';
import type { FormValue } from '../../stores/docStore';
import { fillFormValues } from '../forms/formValues';
import { removeBuiltFields, valuesForBuiltFields, writeFormFields } from '../forms/formWriter';
import { pagePainter } from './pdfPainter';
import { pruneUnreferenced } from './prune';
import { removeSidecar, stripNativeAnnots } from './sidecar';
import { LOAD_OPTIONS, SAVE_OPTIONS } from './saveOptions';

/** The embedded image of each stamp and signature that has one. */
export async function embedImages(
  doc: PDFDocument,
  annots: readonly Annot[],
): Promise<Map<string, PDFImage>> {
  const images = new Map<string, PDFImage>();
  for (const annot of annots) {
    if ((annot.type !== 'stamp' && annot.type !== 'signature') || !annot.imageData) continue;
    try {
      const comma = annot.imageData.indexOf(',');
      const head = annot.imageData.slice(0, comma);
      const data = Uint8Array.from(atob(annot.imageData.slice(comma + 1)), (c) => c.charCodeAt(0));
      images.set(
        annot.id,
        head.includes('png') ? await doc.embedPng(data) : await doc.embedJpg(data),
      );
    } catch (error) {
      console.error('Could not embed image', annot.id, error);
    }
  }
  return images;
}

/** Appends the markup's drawing to the page's content. */
export function drawAnnot(
  page: PDFPage,
  annot: Annot,
  fonts: FontSet,
  annots: readonly Annot[],
  images: ReadonlyMap<string, PDFImage>,
): void {
  drawAnnotPdf(annot, pagePainter(page, { fonts, annots, images }));
}

/**
 * A flattened copy: the markups drawn into the pages and the typed form values filled in, in one pass over one
 * parse; no sidecar, no native copies, fields kept fillable.
 */
export async function flattenedBytes(
  bytes: Uint8Array,
  annots: readonly Annot[],
  values: Readonly<Record<string, FormValue>>,
): Promise<Uint8Array> {
  const doc = await PDFDocument.load(bytes, LOAD_OPTIONS);
  stripNativeAnnots(doc);
  removeBuiltFields(doc);
  writeFormFields(doc, annots);
  const fonts = await embedFonts(doc, annots);
  const images = await embedImages(doc, annots);
  const pages = doc.getPages();
  for (const annot of annots) {
    const page = pages[annot.page - 1];
    if (!page) continue;
    try {
      drawAnnot(page, annot, fonts, annots, images);
    } catch (error) {
      console.error('Could not flatten annotation', annot.id, annot.type, error);
    }
  }
  removeSidecar(doc);
  if (Object.keys(values).length > 0) {
    await fillFormValues(doc, valuesForBuiltFields(doc, annots, values));
  }
  await pruneUnreferenced(doc);
  return doc.save(SAVE_OPTIONS);
}

/** A flattened copy without form values. */
export const flattenAnnots = (bytes: Uint8Array, annots: readonly Annot[]): Promise<Uint8Array> =>
  flattenedBytes(bytes, annots, {});
