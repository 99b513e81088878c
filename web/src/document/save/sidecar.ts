// The annotation sidecar: the tab's markup list as an attached JSON file, so
// that a saved document gives its markups back as editable objects, and the
// naming of the native copies that other viewers draw.

import {
  decodePDFRawStream,
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFHexString,
  PDFName,
  PDFRawStream,
  PDFStream,
  PDFString,
  type PDFObject,
  type PDFPage,
} from '@cantoo/pdf-lib';
import type { Annot } from '../../markup';
import { LOAD_OPTIONS, SAVE_OPTIONS } from './saveOptions';
import {
  NO_KEPT_MARKUPS,
  parseSidecar,
  SIDECAR_NAME,
  SIDECAR_VERSION,
  type SavedMarkups,
} from './sidecarReading';

export const NATIVE_NM_PREFIX = 'vexlit:';

/**
 * Adds the attachment; an existing one is not removed first. Kept records
 * follow the markups, each in the text it was read with.
 */
export async function attachSidecar(
  doc: PDFDocument,
  annots: readonly Annot[],
  keptTexts: readonly string[] = [],
): Promise<void> {
  const records = [...annots.map((annot) => JSON.stringify(annot)), ...keptTexts];
  const content = `{"version":${SIDECAR_VERSION},"annots":[${records.join(',')}]}`;
  const now = new Date();
  await doc.attach(new TextEncoder().encode(content), SIDECAR_NAME, {
    mimeType: 'application/json',
    description: 'Vexlit editable annotations',
    creationDate: now,
    modificationDate: now,
  });
}

function textOf(value: PDFObject | undefined): string | null {
  return value instanceof PDFString || value instanceof PDFHexString ? value.decodeText() : null;
}

/**
 * Drops every entry named `SIDECAR_NAME` from the embedded-files name tree
 * (its flat root array), and its file specification from the catalog's AF
 * list, so nothing of an old sidecar is left to be written.
 */
export function removeSidecar(doc: PDFDocument): void {
  const names = doc.catalog.lookupMaybe(PDFName.of('Names'), PDFDict);
  const embedded = names?.lookupMaybe(PDFName.of('EmbeddedFiles'), PDFDict);
  const list = embedded?.lookupMaybe(PDFName.of('Names'), PDFArray);
  if (!embedded || !list) return;

  const kept = PDFArray.withContext(doc.context);
  const removedSpecs: PDFObject[] = [];
  for (let i = 0; i + 1 < list.size(); i += 2) {
    const key = list.get(i);
    const value = list.get(i + 1);
    if (textOf(key) === SIDECAR_NAME) removedSpecs.push(value);
    else {
      kept.push(key);
      kept.push(value);
    }
  }
  embedded.set(PDFName.of('Names'), kept);
  if (removedSpecs.length > 0) dropFromAssociatedFiles(doc, removedSpecs);
}

function dropFromAssociatedFiles(doc: PDFDocument, specs: readonly PDFObject[]): void {
  const af = doc.catalog.lookupMaybe(PDFName.of('AF'), PDFArray);
  if (!af) return;
  const resolvedSpecs = specs.map((spec) => doc.context.lookup(spec));
  const kept = PDFArray.withContext(doc.context);
  for (let i = 0; i < af.size(); i++) {
    const entry = af.get(i);
    const same = specs.includes(entry) || resolvedSpecs.includes(doc.context.lookup(entry));
    if (!same) kept.push(entry);
  }
  if (kept.size() > 0) doc.catalog.set(PDFName.of('AF'), kept);
  else doc.catalog.delete(PDFName.of('AF'));
}

/**
 * The markups of the sidecar of a document loaded by pdf-lib: none when it
 * has none, null when it has one that cannot be read.
 */
export function readLibSidecar(doc: PDFDocument): SavedMarkups | null {
  const none: SavedMarkups = { annots: [], kept: NO_KEPT_MARKUPS };
  const names = doc.catalog.lookupMaybe(PDFName.of('Names'), PDFDict);
  const embedded = names?.lookupMaybe(PDFName.of('EmbeddedFiles'), PDFDict);
  const list = embedded?.lookupMaybe(PDFName.of('Names'), PDFArray);
  if (!list) return none;
  for (let i = 0; i + 1 < list.size(); i += 2) {
    if (textOf(list.get(i)) !== SIDECAR_NAME) continue;
    const spec = doc.context.lookupMaybe(list.get(i + 1), PDFDict);
    const files = spec?.lookupMaybe(PDFName.of('EF'), PDFDict);
    const stream = files?.lookupMaybe(PDFName.of('F'), PDFStream);
    if (!(stream instanceof PDFRawStream)) return null;
    return parseSidecar(decodePDFRawStream(stream).decode());
  }
  return none;
}

/** The bytes without the program's native copies, as a tab works from them once its markups are restored. */
export async function withoutNativeAnnots(
  bytes: Uint8Array,
  keptIds: readonly string[] = [],
): Promise<Uint8Array> {
  const doc = await PDFDocument.load(bytes, LOAD_OPTIONS);
  stripNativeAnnots(doc, keptIds);
  return doc.save(SAVE_OPTIONS);
}

/**
 * Takes the program's native copies off every page but those of `keptPages` (numbered from 1), but those of the
 * kept records named; widgets, links and others' annotations stay.
 */
export function stripNativeAnnots(
  doc: PDFDocument,
  keptIds: readonly string[] = [],
  keptPages: ReadonlySet<number> = new Set(),
): void {
  const keptNames = new Set(keptIds.map((id) => NATIVE_NM_PREFIX + id));
  for (const [index, page] of doc.getPages().entries()) {
    if (keptPages.has(index + 1)) continue;
    const annots = page.node.lookupMaybe(PDFName.of('Annots'), PDFArray);
    if (!annots) continue;
    const kept = PDFArray.withContext(doc.context);
    for (let i = 0; i < annots.size(); i++) {
      const entry = annots.get(i);
      const annot = doc.context.lookup(entry);
      if (!isNativeCopy(annot) || keptNames.has(nameOf(annot)!)) kept.push(entry);
    }
    page.node.set(PDFName.of('Annots'), kept);
  }
}

/**
 * Renames the program's native copies on these pages (all, or those of the
 * markups named) so that no strip takes them off: they stay as plain
 * annotations where no sidecar can give their markups back.
 */
export function keepNativeCopies(
  doc: PDFDocument,
  pages: readonly PDFPage[],
  onlyIds?: readonly string[],
): void {
  const only = onlyIds && new Set(onlyIds.map((id) => NATIVE_NM_PREFIX + id));
  for (const page of pages) {
    const annots = page.node.lookupMaybe(PDFName.of('Annots'), PDFArray);
    for (let i = 0; annots && i < annots.size(); i++) {
      const annot = doc.context.lookup(annots.get(i));
      if (!(annot instanceof PDFDict) || !isNativeCopy(annot)) continue;
      const name = nameOf(annot)!;
      if (only && !only.has(name)) continue;
      annot.set(PDFName.of('NM'), PDFString.of(`kept-${name.slice(NATIVE_NM_PREFIX.length)}`));
    }
  }
}

/** The markup ids the page's native copies name, in the page's order. */
export function nativeCopyIds(page: PDFPage): string[] {
  const annots = page.node.lookupMaybe(PDFName.of('Annots'), PDFArray);
  const ids: string[] = [];
  for (let i = 0; annots && i < annots.size(); i++) {
    const annot = page.doc.context.lookup(annots.get(i));
    if (isNativeCopy(annot)) ids.push(nameOf(annot)!.slice(NATIVE_NM_PREFIX.length));
  }
  return ids;
}

const nameOf = (annot: PDFObject | undefined): string | null =>
  annot instanceof PDFDict ? textOf(annot.get(PDFName.of('NM'))) : null;

function isNativeCopy(annot: PDFObject | undefined): boolean {
  return nameOf(annot)?.startsWith(NATIVE_NM_PREFIX) ?? false;
}
