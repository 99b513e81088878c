// A package's manifest turned back into the builder's state. The manifest is text inside a PDF that may have
// come from anyone: every field is taken only in the shape the builder uses, and every path is taken only when
// the host finds it names a readable document or photo of the user's, never a system or device file.

import { packageItemRefusal } from '../native';
import type {
  JobPackageManifest,
  PackageMeta,
  PackageOptions,
  PackageType,
  PhotoLayout,
} from '../packages/manifest';
import { newPackageItemId, PACKAGE_TYPES, PHOTO_LAYOUTS, type PackageItem } from './items';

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

export function withoutUnavailableMark(item: PackageItem): PackageItem {
  const unmarked = { ...item };
  delete unmarked.unavailable;
  return unmarked;
}

/**
 * The items with every one whose file may not be used, or is not there, marked unavailable, and every one
 * whose file is back unmarked. The host judges each path and the file its links lead to, reading none.
 */
export async function markUnavailable(
  items: readonly PackageItem[],
  builtHere: boolean,
): Promise<PackageItem[]> {
  return Promise.all(
    items.map(async (item) => {
      const usable = await packageItemRefusal(item.path, item.kind, builtHere).then(
        (refusal) => refusal === null,
        () => false,
      );
      return usable ? withoutUnavailableMark(item) : { ...item, unavailable: true };
    }),
  );
}
