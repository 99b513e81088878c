// A package's manifest turned back into the builder's state. The manifest is text inside a PDF that may have
// come from anyone: every field is taken only in the shape the builder uses, and every path is taken only when
// it names a readable document or photo of the user's, never a system or device file.

import { isRegularFile, resolvedPath } from '../native';
import type {
  JobPackageManifest,
  PackageMeta,
  PackageOptions,
  PackageType,
  PhotoLayout,
} from '../packages/manifest';
import {
  ITEM_EXTENSIONS,
  newPackageItemId,
  PACKAGE_TYPES,
  PHOTO_LAYOUTS,
  type PackageItem,
} from './items';

export interface RestoredPackage {
  meta: PackageMeta;
  options: PackageOptions;
  documents: PackageItem[];
  photos: PackageItem[];
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const record = (value: unknown): Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function restoredMeta(value: unknown): PackageMeta {
  const meta = record(value);
  const type = PACKAGE_TYPES.find((entry) => entry.key === meta.packageType)?.key;
  return {
    packageType: type ?? ('closeout' satisfies PackageType),
    jobName: text(meta.jobName),
    jobAddress: text(meta.jobAddress),
    customer: text(meta.customer),
    claimNumber: text(meta.claimNumber),
    preparedBy: text(meta.preparedBy),
  };
}

function restoredOptions(value: unknown): PackageOptions {
  const options = record(value);
  const flag = (key: string) => options[key] !== false;
  const layout = PHOTO_LAYOUTS.find((entry) => entry.key === options.photoLayout)?.key;
  return {
    includeCover: flag('includeCover'),
    includeToc: flag('includeToc'),
    includeDividers: flag('includeDividers'),
    photoLayout: layout ?? ('large' satisfies PhotoLayout),
    photoPageOrientation: options.photoPageOrientation === 'landscape' ? 'landscape' : 'portrait',
  };
}

function restoredPhoto(value: unknown): PackageItem {
  const photo = record(value);
  const item: PackageItem = {
    id: text(photo.sourceId) || newPackageItemId(),
    kind: 'photo',
    path: text(photo.path),
    label: text(photo.label),
  };
  if (typeof photo.caption === 'string') item.caption = photo.caption;
  if (typeof photo.pairId === 'string') item.pairId = photo.pairId;
  if (photo.pairRole === 'before' || photo.pairRole === 'after') item.pairRole = photo.pairRole;
  if (typeof photo.standalone === 'boolean') item.standalone = photo.standalone;
  return item;
}

/** The builder's state as the manifest records it; no file is looked at. */
export function restoreFromManifest(manifest: JobPackageManifest): RestoredPackage {
  const photos = list(manifest.photos).map(restoredPhoto);
  // Ids must stay unique, or pairs would join the wrong photos.
  const seen = new Set<string>();
  for (const photo of photos) {
    if (seen.has(photo.id)) photo.id = newPackageItemId();
    seen.add(photo.id);
  }
  return {
    meta: restoredMeta(manifest.meta),
    options: restoredOptions(manifest.options),
    documents: list(manifest.pdfs).map((value) => {
      const pdf = record(value);
      return { id: newPackageItemId(), kind: 'pdf', path: text(pdf.path), label: text(pdf.label) };
    }),
    photos,
  };
}

// Trees of the system itself: nothing a user puts into a package lives there.
const SYSTEM_TREES = [
  '/bin',
  '/boot',
  '/dev',
  '/etc',
  '/lib',
  '/lib32',
  '/lib64',
  '/libx32',
  '/proc',
  '/run',
  '/sbin',
  '/sys',
  '/usr',
  '/var',
];
// Removable media are mounted below /run.
const MEDIA_TREES = ['/run/media'];

const under = (path: string, tree: string) => path === tree || path.startsWith(`${tree}/`);

/** Whether the path's text may name one of the user's documents (`pdf`) or photos (`photo`). */
export function isAcceptablePath(path: string, kind: PackageItem['kind']): boolean {
  if (!path.startsWith('/') || [...path].some((char) => char < ' ' || char === '\u007f'))
    return false;
  if (path.split('/').some((part, i) => i > 0 && (part === '' || part === '.' || part === '..'))) {
    return false;
  }
  if (!ITEM_EXTENSIONS[kind].test(path)) return false;
  if (MEDIA_TREES.some((tree) => under(path, tree))) return true;
  return !SYSTEM_TREES.some((tree) => under(path, tree));
}

/**
 * Whether the item's file may be used: its path and the file it leads to, once every link in it is followed,
 * both pass the path rule, and that file is a regular one.
 */
async function isUsable(item: PackageItem): Promise<boolean> {
  if (!isAcceptablePath(item.path, item.kind)) return false;
  const target = await resolvedPath(item.path);
  return target !== null && isAcceptablePath(target, item.kind) && (await isRegularFile(target));
}

/** The items with every one whose file may not be used, or is not there, marked unavailable. */
export async function markUnavailable(items: readonly PackageItem[]): Promise<PackageItem[]> {
  return Promise.all(
    items.map(async (item) => ((await isUsable(item)) ? item : { ...item, unavailable: true })),
  );
}
