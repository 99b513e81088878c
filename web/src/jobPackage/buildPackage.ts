// Building a job package: the page reads every source (open tabs as Save would write them, the photos' scaled
// copies), the PDF writer worker puts the pages together (assemble.ts) while the page shows its progress, and
// the result is opened in a tab, the tab's markups moving with their pages.

import { counted } from '../document/names';
import { openOrReplacePdfBytes } from '../document/open';
import { dropPreparedPageGraph } from '../document/pages/pageOps';
import { currentBytes } from '../document/registry';
import { buildSaveBytes } from '../document/save/saving';
import { endWriterOnceFree, runWriter } from '../document/writer/client';
import { readBuilderFonts } from '../fonts/windowsFontLoader';
import { loadKit } from '../kit/companyKit';
import { readFileBytes } from '../native';
import { buildPackageManifest, type PackageMeta, type PackageOptions } from '../packages/manifest';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { listBuiltInTemplates } from '../templates/library';
import { PACKAGE_ASSEMBLY_STOPPED, type PackagePhotoSource } from './assemble';
import { rememberBuiltManifest } from './builtHere';
import { packageFileName, type PackageItem } from './items';
import { pageMoves } from './pageKeys';
import { photoCopyBytes } from './photoCopies';

export interface JobPackageRequest {
  meta: PackageMeta;
  items: readonly PackageItem[];
  options: PackageOptions;
  replaceTabId: string | null;
  onOutputTab?: (tabId: string) => void;
  onProgress?: (text: string) => void;
  /** Called once the package is built, before it opens: what covered the window can go first. */
  onBuilt?: () => void;
  /** Stops the build with `PackageBuildStopped`. */
  signal?: AbortSignal;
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

// The host scales this many photos at once, each on a thread of its own.
const PHOTOS_AT_ONCE = 4;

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

/** Moves the tab's markups with their pages from the package it showed to the one just built. */
function carryMarkups(tabId: string, before: readonly string[], after: readonly string[]): number {
  const store = useAnnotStore.getState();
  const annots = store.annots[tabId] ?? [];
  const moves = pageMoves(before, after);
  if (annots.every((annot) => moves.get(annot.page) === annot.page)) return 0;
  store.remapPages(tabId, moves);
  return annots.filter((annot) => !moves.has(annot.page)).length;
}

async function loadPhoto(item: PackageItem): Promise<PackagePhotoSource> {
  return { item, bytes: await photoCopyBytes(item.path), png: false };
}

export async function buildJobPackage(request: JobPackageRequest): Promise<JobPackageResult> {
  const { meta, options } = request;
  const progress = request.onProgress ?? (() => undefined);
  const stopCheck = () => {
    if (request.signal?.aborted) throw new PackageBuildStopped();
  };
  // The package being replaced is not held parsed for page edits while the new one is put together beside it:
  // its parse, made or still under way, is given back, and the writer that held it ends before the assembly,
  // which so starts on a fresh heap.
  const preparedGone = request.replaceTabId
    ? dropPreparedPageGraph(request.replaceTabId)
    : Promise.resolve();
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
  const [pdfBytes, photos] = await Promise.all([
    Promise.all(pdfItems.map((item) => pdfBytesOf(item.path).then(readOne))),
    inPool(photoItems, PHOTOS_AT_ONCE, (item) => loadPhoto(item).then(readOne)),
  ]);
  stopCheck();

  const manifest = buildPackageManifest({
    meta,
    options,
    documents: request.items.filter((item) => item.kind === 'pdf'),
    photos: request.items.filter((item) => item.kind === 'photo'),
  });
  const fonts = await readBuilderFonts([meta, options, kit, pdfItems, photoItems]);
  await preparedGone;
  if (request.replaceTabId) endWriterOnceFree();
  const assembled = runWriter(
    'assembleJobPackage',
    {
      meta,
      options,
      kit,
      fonts,
      documents: pdfItems.map((item, i) => ({
        item,
        bytes: pdfBytes[i]!,
        branded: branded.has(item.path),
      })),
      photos,
      manifest,
    },
    [...new Set([...pdfBytes, ...photos.map((photo) => photo.bytes)].map((bytes) => bytes.buffer))],
    (done, total) => progress(`Putting the pages together: ${done} of ${total} steps…`),
    request.signal,
  ).catch((error: unknown) => {
    if (error instanceof Error && error.message === PACKAGE_ASSEMBLY_STOPPED) {
      throw new PackageBuildStopped();
    }
    throw error;
  });
  // The assembly leaves the writer's heap several times the package's size: the worker ends with its answer, so
  // the new tab's parse for page edits starts on a fresh one.
  endWriterOnceFree();
  const { bytes, keys } = await assembled;
  stopCheck();
  await rememberBuiltManifest(manifest);

  const replaced = request.replaceTabId;
  const shown = replaced ? currentBytes(replaced) : null;
  const hadMarkups =
    replaced !== null && (useAnnotStore.getState().annots[replaced]?.length ?? 0) > 0;
  const keysBefore =
    shown && hadMarkups ? await runWriter('packagePageKeys', { bytes: shown.slice() }) : [];
  request.onBuilt?.();
  const tabId = await openOrReplacePdfBytes(bytes, packageFileName(meta), replaced ?? undefined);
  if (tabId === null) return { markupsRemoved: 0 };
  const markupsRemoved = tabId === replaced ? carryMarkups(tabId, keysBefore, keys) : 0;
  useAppStore.getState().updateTab(tabId, { jobPackageManifest: true });
  request.onOutputTab?.(tabId);
  return { markupsRemoved };
}
