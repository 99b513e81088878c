// Building a job package: every source read and prepared first, then the pages in order (cover, contents,
// each section behind its divider, the photo evidence), the manifest that lets it be rebuilt, and the result
// opened in a tab. The work is cut into small steps that give the window back in between, reports its progress
// and stops when asked.

import { PDFDocument, StandardFonts, type PDFPage } from '@cantoo/pdf-lib';
import { fieldsOnPages, nestFields, reattachCopiedFields } from '../document/forms/copiedFields';
import { disownBuiltFields } from '../document/forms/formWriter';
import { baseName, counted } from '../document/names';
import { openOrReplacePdfBytes } from '../document/open';
import { currentBytes } from '../document/registry';
import { SAVE_OPTIONS } from '../document/save/saveOptions';
import { buildSaveBytes } from '../document/save/saving';
import { keepNativeCopies } from '../document/save/sidecar';
import { loadKit } from '../kit/companyKit';
import type { CompanyKit } from '../kit/kitContents';
import { readFileBytes } from '../native';
import { buildPackageManifest, type PackageMeta, type PackageOptions } from '../packages/manifest';
import { writePackageManifest } from '../packages/manifestPdf';
import { mimeTypeForName, uprightJpeg } from '../photos/photoImages';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { fillPackagePdf } from '../templates/filling';
import { listBuiltInTemplates } from '../templates/library';
import { rememberBuiltManifest } from './builtHere';
import {
  addContentsPages,
  addCoverPage,
  addDividerPage,
  attachContentsLinks,
  contentsPageCount,
} from './framePages';
import { itemTitle, packageFileName, type PackageItem } from './items';
import { markPackagePage, packagePageKeys, pageKeys, pageMoves } from './pageKeys';
import type { Fonts } from './pageText';
import { addPhotoPage, photoPageCount, planPhotoPages, type LoadedPhoto } from './photoPages';

export interface JobPackageRequest {
  meta: PackageMeta;
  items: readonly PackageItem[];
  options: PackageOptions;
  replaceTabId: string | null;
  onOutputTab?: (tabId: string) => void;
  onProgress?: (text: string) => void;
  /** Asked between steps; true stops the build with `PackageBuildStopped`. */
  stopRequested?: () => boolean;
}

export interface JobPackageResult {
  /** Markups of the rebuilt tab that were on pages the package no longer has, and were removed. */
  markupsRemoved: number;
}

export class PackageBuildStopped extends Error {
  constructor() {
    super('Package build stopped');
  }
}

const PHOTO_LONG_SIDE = 2400;
const PHOTO_QUALITY = 0.82;
// Each photo is decoded whole while it is made smaller: a few at a time keep the web process's memory bounded.
const PHOTOS_AT_ONCE = 4;
const PAGES_PER_STEP = 25;

const giveWindowBack = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export interface PlannedSection {
  title: string;
  kind: 'pdf' | 'photos';
  pageCount: number;
  /** 1-based; the divider's page when dividers are on. */
  startPage: number;
}

/** The sections in order with the page at which each begins. */
export function planSections(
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

/** Runs `work` over the items with at most `limit` at once; answers in item order. */
async function inPool<T, R>(
  items: readonly T[],
  limit: number,
  work: (item: T) => Promise<R>,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

/** An open tab's bytes as Save would write them, else the file's. */
async function pdfBytesOf(path: string): Promise<Uint8Array> {
  const lower = path.toLowerCase();
  const tab = useAppStore
    .getState()
    .tabs.find((t) => t.path !== '' && t.path.toLowerCase() === lower);
  const fromTab = tab ? await buildSaveBytes(tab.id) : null;
  return fromTab ?? readFileBytes(path);
}

/** The built-in templates' paths: only those are branded here, every other document stays as its author made it. */
async function brandedPaths(): Promise<Set<string>> {
  return new Set((await listBuiltInTemplates()).map((template) => template.path));
}

async function loadPdf(item: PackageItem, kit: CompanyKit, branded: boolean): Promise<PDFDocument> {
  const bytes = await fillPackagePdf(await pdfBytesOf(item.path), baseName(item.path), kit, {
    logo: branded,
  });
  return PDFDocument.load(bytes, { updateMetadata: false });
}

/**
 * The name each document section's fields are gathered under: the file's name, so that two filled copies of
 * one form keep their values apart and a rebuild in another order gives each the same names again.
 */
export function sectionFieldNames(paths: readonly string[]): string[] {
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

/** Moves the tab's markups with their pages from the package it showed to the one just built. */
function carryMarkups(tabId: string, before: readonly string[], after: readonly string[]): number {
  const store = useAnnotStore.getState();
  const annots = store.annots[tabId] ?? [];
  const moves = pageMoves(before, after);
  if (annots.every((annot) => moves.get(annot.page) === annot.page)) return 0;
  store.remapPages(tabId, moves);
  return annots.filter((annot) => !moves.has(annot.page)).length;
}

interface PhotoBytes {
  bytes: Uint8Array;
  png: boolean;
}

async function loadPhoto(item: PackageItem): Promise<PhotoBytes> {
  const bytes = await readFileBytes(item.path);
  if (item.path.toLowerCase().endsWith('.png')) return { bytes, png: true };
  try {
    const mime = mimeTypeForName(item.path);
    return { bytes: await uprightJpeg(bytes, mime, PHOTO_LONG_SIDE, PHOTO_QUALITY), png: false };
  } catch (error) {
    console.error('Photo kept as read', error);
    return { bytes, png: false };
  }
}

export async function buildJobPackage(request: JobPackageRequest): Promise<JobPackageResult> {
  const { meta, options } = request;
  const progress = request.onProgress ?? (() => undefined);
  const checkpoint = async () => {
    await giveWindowBack();
    if (request.stopRequested?.()) throw new PackageBuildStopped();
  };
  const [kit, branded] = await Promise.all([loadKit(), brandedPaths()]);
  const included = request.items.filter((item) => !item.unavailable);
  const pdfItems = included.filter((item) => item.kind === 'pdf');
  const photoItems = included.filter((item) => item.kind === 'photo');
  if (pdfItems.length === 0 && photoItems.length === 0) {
    throw new Error('Add at least one PDF or photo');
  }

  const total = pdfItems.length + photoItems.length;
  let read = 0;
  const readOne = <T>(value: T) => {
    read++;
    progress(`Reading ${read} of ${counted(total, 'file')}…`);
    return value;
  };
  progress(`Reading 0 of ${counted(total, 'file')}…`);
  const [pdfDocs, photoBytes] = await Promise.all([
    Promise.all(pdfItems.map((item) => loadPdf(item, kit, branded.has(item.path)).then(readOne))),
    inPool(photoItems, PHOTOS_AT_ONCE, (item) => loadPhoto(item).then(readOne)),
  ]);
  await checkpoint();

  const doc = await PDFDocument.create();
  const fonts: Fonts = {
    regular: await doc.embedFont(StandardFonts.Helvetica),
    bold: await doc.embedFont(StandardFonts.HelveticaBold),
  };
  const sections = planSections(
    pdfItems.map((item, i) => ({ item, pageCount: pdfDocs[i]!.getPageCount() })),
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
    progress(`Adding section ${index + 1} of ${sections.length}…`);
    const sectionKey = pdfItems[index]?.path ?? section.title;
    if (options.includeDividers) {
      addDividerPage(doc, fonts, index + 1, section.title);
      keys.push(pageKeys.divider(sectionKey));
    }
    if (section.kind === 'pdf') {
      const source = pdfDocs[index]!;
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
        await checkpoint();
      }
      const fields = fieldsOnPages(doc, pages);
      if (fields.length > 0) nestFields(doc, fields, fieldNames[index]!);
    } else {
      const loaded: LoadedPhoto[] = [];
      for (const [i, item] of photoItems.entries()) {
        const { bytes, png } = photoBytes[i]!;
        loaded.push({ item, image: png ? await doc.embedPng(bytes) : await doc.embedJpg(bytes) });
        if (i % 10 === 9) {
          progress(`Placing photos: ${i + 1} of ${photoItems.length}…`);
          await checkpoint();
        }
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
      await checkpoint();
    }
  }
  attachContentsLinks(doc, links);
  doc.getPages().forEach((page, i) => markPackagePage(page, keys[i] ?? ''));

  // An item whose file is away stays in the recipe, marked, so that it is back in the next build once it is.
  const manifest = buildPackageManifest({
    meta,
    options,
    documents: request.items.filter((item) => item.kind === 'pdf'),
    photos: request.items.filter((item) => item.kind === 'photo'),
  });
  writePackageManifest(doc, manifest);
  reattachCopiedFields(doc);
  // The sections' fields are the package's own now: no markup of its tab writes them.
  disownBuiltFields(doc);
  progress('Writing the package…');
  const bytes = await doc.save({ ...SAVE_OPTIONS, objectsPerTick: 200 });
  if (request.stopRequested?.()) throw new PackageBuildStopped();
  await rememberBuiltManifest(manifest);

  const replaced = request.replaceTabId;
  const shown = replaced ? currentBytes(replaced) : null;
  const hadMarkups =
    replaced !== null && (useAnnotStore.getState().annots[replaced]?.length ?? 0) > 0;
  const keysBefore = shown && hadMarkups ? await packagePageKeys(shown) : [];
  const tabId = await openOrReplacePdfBytes(bytes, packageFileName(meta), replaced ?? undefined);
  if (tabId === null) return { markupsRemoved: 0 };
  const markupsRemoved = tabId === replaced ? carryMarkups(tabId, keysBefore, keys) : 0;
  useAppStore.getState().updateTab(tabId, { jobPackageManifest: true });
  request.onOutputTab?.(tabId);
  return { markupsRemoved };
}
