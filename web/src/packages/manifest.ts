// The job-package manifest: the recipe a job package carries in its own PDF
// (one keyword of the document's Keywords), so the package can be rebuilt. Reading and writing it in a PDF
// is in manifestPdf.ts, which loads the PDF writer.

import { fromBase64 } from '../encoding/base64';

export const PACKAGE_KEYWORD_PREFIX = 'KorvenastJobPackage:';
export const PACKAGE_MANIFEST_VERSION = 1;
export const PACKAGE_SUBJECT = 'Korvenast Job Package';

export type PackageType = 'closeout' | 'carrier' | 'daily' | 'change-order';
export type PhotoLayout = 'large' | 'two-up' | 'grid' | 'before-after';

export interface PackageMeta {
  packageType: PackageType;
  jobName: string;
  jobAddress: string;
  customer: string;
  claimNumber: string;
  preparedBy: string;
}

export interface PackageOptions {
  includeCover: boolean;
  includeToc: boolean;
  includeDividers: boolean;
  photoLayout: PhotoLayout;
  photoPageOrientation: 'portrait' | 'landscape';
}

export interface ManifestDocument {
  path: string;
  label: string;
  /** Its file could not be used at the last build: left out of the pages, kept for the next one. */
  unavailable?: boolean;
}

export interface ManifestPhoto {
  sourceId: string;
  path: string;
  label?: string;
  caption?: string;
  pairId?: string;
  pairRole?: 'before' | 'after';
  standalone?: boolean;
  unavailable?: boolean;
}

export interface JobPackageManifest {
  version: typeof PACKAGE_MANIFEST_VERSION;
  meta: PackageMeta;
  pdfs: ManifestDocument[];
  photos: ManifestPhoto[];
  options: PackageOptions;
}

/** What the package builder holds; its items carry more than the manifest keeps. */
export interface PackageBuilderState {
  meta: PackageMeta;
  options: PackageOptions;
  documents: readonly (ManifestDocument & Record<string, unknown>)[];
  photos: readonly (Omit<ManifestPhoto, 'sourceId'> & { id: string } & Record<string, unknown>)[];
}

export function buildPackageManifest(state: PackageBuilderState): JobPackageManifest {
  return {
    version: PACKAGE_MANIFEST_VERSION,
    meta: state.meta,
    pdfs: state.documents.map(({ path, label, unavailable }) =>
      unavailable === true ? { path, label, unavailable } : { path, label },
    ),
    photos: state.photos.map((photo) => {
      const { id, path, label, caption, pairId, pairRole, standalone } = photo;
      const unavailable = photo.unavailable === true ? true : undefined;
      const entry: ManifestPhoto = {
        sourceId: id,
        path,
        label,
        caption,
        pairId,
        pairRole,
        standalone,
        unavailable,
      };
      // Keys the builder has no value for stay out of the JSON.
      return Object.fromEntries(
        Object.entries(entry).filter(([, value]) => value !== undefined),
      ) as unknown as ManifestPhoto;
    }),
    options: state.options,
  };
}

/** Keywords split at runs of white space, commas and semicolons. */
export function splitKeywords(keywords: string | undefined): string[] {
  return (keywords ?? '')
    .split(/[\s,;]+/)
    .map((keyword) => keyword.trim())
    .filter((keyword) => keyword !== '');
}

/** What a document's manifest gives: none, the manifest, or why the one it carries cannot be read. */
export type ManifestReading =
  | { kind: 'none' }
  | { kind: 'manifest'; manifest: JobPackageManifest }
  | { kind: 'unreadable'; reason: string };

/** The manifest keyword of a Keywords text read. */
export function readManifestKeyword(keywords: string | undefined): ManifestReading {
  const keyword = splitKeywords(keywords).find((k) => k.startsWith(PACKAGE_KEYWORD_PREFIX));
  if (!keyword) return { kind: 'none' };
  const bytes = fromBase64(keyword.slice(PACKAGE_KEYWORD_PREFIX.length));
  if (!bytes) return { kind: 'unreadable', reason: 'it is not base64 text' };
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return { kind: 'unreadable', reason: 'it is not JSON' };
  }
  const version =
    typeof value === 'object' && value !== null
      ? (value as { version?: unknown }).version
      : undefined;
  if (version !== PACKAGE_MANIFEST_VERSION) {
    return { kind: 'unreadable', reason: 'it is not a version this program reads' };
  }
  return { kind: 'manifest', manifest: value as JobPackageManifest };
}

/**
 * The manifest of a document opened in the renderer, read from the information dictionary its worker has parsed
 * already, rather than parsing the bytes a second time on the page's thread.
 */
export async function readPdfManifest(pdf: {
  getMetadata(): Promise<{ info: object }>;
}): Promise<ManifestReading> {
  const { Keywords } = (await pdf.getMetadata()).info as { Keywords?: unknown };
  return readManifestKeyword(typeof Keywords === 'string' ? Keywords : undefined);
}
