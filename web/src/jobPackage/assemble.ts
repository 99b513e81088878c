// The job package's PDF put together from what the page gathered: each document filled with the kit, then the
// pages in order (cover, contents, each section behind its divider, the photo evidence) and the manifest that
// lets it be rebuilt. It runs in the PDF writer worker, step by step, so a stop is heard between steps.

import { PDFDocument, type PDFPage } from '@cantoo/pdf-lib';
import { embedBuilderFonts } from '../fonts/embedFonts';
import { fieldsOnPages, nestFields, reattachCopiedFields } from '../document/forms/copiedFields';
import { disownBuiltFields } from '../document/forms/formWriter';
import { baseName } from '../document/names';
import { SAVE_OPTIONS } from '../document/save/saveOptions';
import { keepNativeCopies } from '../document/save/sidecar';
import type { CompanyKit } from '../kit/kitContents';
import type { JobPackageManifest, PackageMeta, PackageOptions } from '../packages/manifest';
import { writePackageManifest } from '../packages/manifestPdf';
import { fillPackagePdf } from '../templates/kitFill';
import {
  addContentsPages,
  addCoverPage,
  addDividerPage,
  attachContentsLinks,
  contentsPageCount,
} from './framePages';
import { itemTitle, type PackageItem } from './items';
import { markPackagePage, pageKeys } from './pageKeys';
import type { Fonts } from './pageText';
import { addPhotoPage, photoPageCount, planPhotoPages, type LoadedPhoto } from './photoPages';

export interface PackageDocumentSource {
  item: PackageItem;
  bytes: Uint8Array;
  /** A built-in template: only those get the company logo. */
  branded: boolean;
}

export interface PackagePhotoSource {
  item: PackageItem;
  /** Upright and scaled to the size the page shows it; embedded as it is. */
  bytes: Uint8Array;
  png: boolean;
}

export interface AssembleArgs {
  meta: PackageMeta;
  options: PackageOptions;
  kit: CompanyKit;
  documents: PackageDocumentSource[];
  photos: PackagePhotoSource[];
  manifest: JobPackageManifest;
}

export interface AssembledPackage {
  bytes: Uint8Array;
  /** What each page shows, in page order, for carrying markups over a rebuild. */
  keys: string[];
}

export const PACKAGE_ASSEMBLY_STOPPED = 'Package build stopped';

const PAGES_PER_STEP = 25;

const giveTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

interface PlannedSection {
  title: string;
  kind: 'pdf' | 'photos';
  pageCount: number;
  /** 1-based; the divider's page when dividers are on. */
  startPage: number;
}

/** The sections in order with the page at which each begins. */
function planSections(
  pdfs: readonly { item: PackageItem; pageCount: number }[],
  photos: readonly PackageItem[],
  options: PackageOptions,
): PlannedSection[] {
  const sections: Omit<PlannedSection, 'startPage'>[] = pdfs.map(({ item, pageCount }) => ({
    title: itemTitle(item),
    kind: 'pdf',
    pageCount,
  }));
  if (photos.length > 0) {
    sections.push({
      title: 'Photo Evidence',
      kind: 'photos',
      pageCount: photoPageCount(options.photoLayout, photos),
    });
  }
  let next =
    1 +
    (options.includeCover ? 1 : 0) +
    (options.includeToc ? contentsPageCount(sections.length) : 0);
  return sections.map((section) => {
    const startPage = next;
    next += (options.includeDividers ? 1 : 0) + section.pageCount;
    return { ...section, startPage };
  });
}

/**
 * The name each document section's fields are gathered under: the file's name, so that two filled copies of
 * one form keep their values apart and a rebuild in another order gives each the same names again.
 */
function sectionFieldNames(paths: readonly string[]): string[] {
  const taken = new Set<string>();
  return paths.map((path) => {
    // A full stop would split the name into levels.
    const base =
      baseName(path)
        .replace(/\.pdf$/i, '')
        .replace(/\./g, '_') || 'Section';
    let name = base;
    for (let n = 2; taken.has(name); n++) name = `${base} (${n})`;
    taken.add(name);
    return name;
  });
}

type Progress = (done: number, total: number) => void;

export async function assembleJobPackage(
  { meta, options, kit, documents, photos, manifest }: AssembleArgs,
  onProgress: Progress,
  stopped: () => boolean,
): Promise<AssembledPackage> {
  // Filling each document, each section, and the writing.
  const total = documents.length + documents.length + (photos.length > 0 ? 1 : 0) + 1;
  let done = 0;
  const step = async () => {
    onProgress(++done, total);
    await giveTurn();
    if (stopped()) throw new Error(PACKAGE_ASSEMBLY_STOPPED);
  };
  const sources: PDFDocument[] = [];
  for (const { item, bytes, branded } of documents) {
    const filled = await fillPackagePdf(bytes, baseName(item.path), kit, { logo: branded });
    sources.push(await PDFDocument.load(filled, { updateMetadata: false }));
    await step();
  }

  const doc = await PDFDocument.create();
  const pdfItems = documents.map(({ item }) => item);
  const photoItems = photos.map(({ item }) => item);
  const fonts: Fonts = await embedBuilderFonts(doc, [meta, options, kit, pdfItems, photoItems]);
  const sections = planSections(
    pdfItems.map((item, i) => ({ item, pageCount: sources[i]!.getPageCount() })),
    photoItems,
    options,
  );
  const keys: string[] = [];
  if (options.includeCover) {
    await addCoverPage(doc, fonts, meta, kit);
    keys.push(pageKeys.cover());
  }
  const links = options.includeToc ? addContentsPages(doc, fonts, meta, sections) : [];
  for (let n = 1; keys.length < doc.getPageCount(); n++) keys.push(pageKeys.contents(n));
  const fieldNames = sectionFieldNames(pdfItems.map((item) => item.path));

  for (const [index, section] of sections.entries()) {
    const sectionKey = pdfItems[index]?.path ?? section.title;
    if (options.includeDividers) {
      addDividerPage(doc, fonts, index + 1, section.title);
      keys.push(pageKeys.divider(sectionKey));
    }
    if (section.kind === 'pdf') {
      const source = sources[index]!;
      const pages: PDFPage[] = [];
      for (let first = 0; first < source.getPageCount(); first += PAGES_PER_STEP) {
        const indices = [];
        for (let i = first; i < Math.min(first + PAGES_PER_STEP, source.getPageCount()); i++)
          indices.push(i);
        const copies = await doc.copyPages(source, indices);
        for (const page of copies) {
          doc.addPage(page);
          pages.push(page);
          keys.push(pageKeys.document(sectionKey, pages.length));
        }
        // No markup record travels with the package: markups drawn on its pages stay as they are printed.
        keepNativeCopies(doc, copies);
      }
      const fields = fieldsOnPages(doc, pages);
      if (fields.length > 0) nestFields(doc, fields, fieldNames[index]!);
    } else {
      const loaded: LoadedPhoto[] = [];
      for (const { item, bytes, png } of photos) {
        loaded.push({ item, image: png ? await doc.embedPng(bytes) : await doc.embedJpg(bytes) });
      }
      for (const plan of planPhotoPages(
        options.photoLayout,
        options.photoPageOrientation,
        loaded,
      )) {
        addPhotoPage(doc, fonts, options.photoPageOrientation, plan);
        const ids = plan.photos.map(({ photo }) => photo.item.id);
        keys.push(pageKeys.photos(options.photoLayout, options.photoPageOrientation, ids));
      }
    }
    await step();
  }
  attachContentsLinks(doc, links);
  doc.getPages().forEach((page, i) => markPackagePage(page, keys[i] ?? ''));
  writePackageManifest(doc, manifest);
  reattachCopiedFields(doc);
  // The sections' fields are the package's own now: no markup of its tab writes them.
  disownBuiltFields(doc);
  const bytes = await doc.save({ ...SAVE_OPTIONS, objectsPerTick: 200 });
  onProgress(total, total);
  return { bytes, keys };
}
