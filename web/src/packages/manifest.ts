// The job-package manifest: the recipe a job package carries in its own PDF
// (one keyword of the document's Keywords), so the package can be rebuilt.

import type { PDFDocument } from '@cantoo/pdf-lib';
import { fromBase64, toBase64 } from '../encoding/base64';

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
}

export interface ManifestPhoto {
  sourceId: string;
  path: string;
  label?: string;
  caption?: string;
  pairId?: string;
  pairRole?: 'before' | 'after';
  standalone?: boolean;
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
    pdfs: state.documents.map(({ path, label }) => ({ path, label })),
    photos: state.photos.map((photo) => {
      const { id, path, label, caption, pairId, pairRole, standalone } = photo;
      const entry: ManifestPhoto = {
        sourceId: id,
        path,
        label,
        caption,
        pairId,
        pairRole,
        standalone,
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
function splitKeywords(keywords: string | undefined): string[] {
  return (keywords ?? '')
    .split(/[\s,;]+/)
    .map((keyword) => keyword.trim())
    .filter((keyword) => keyword !== '');
}

/** Sets the manifest as the last keyword (replacing an older one) and the Subject. */
export function writePackageManifest(doc: PDFDocument, manifest: JobPackageManifest): void {
  const encoded = toBase64(new TextEncoder().encode(JSON.stringify(manifest)));
  const kept = splitKeywords(doc.getKeywords()).filter(
    (keyword) => !keyword.startsWith(PACKAGE_KEYWORD_PREFIX),
  );
  doc.setKeywords([...kept, PACKAGE_KEYWORD_PREFIX + encoded]);
  doc.setSubject(PACKAGE_SUBJECT);
}

/** The manifest in a Keywords text, or null when there is none that reads. */
export function manifestFromKeywords(keywords: string | undefined): JobPackageManifest | null {
  const keyword = splitKeywords(keywords).find((k) => k.startsWith(PACKAGE_KEYWORD_PREFIX));
  if (!keyword) return null;
  const bytes = fromBase64(keyword.slice(PACKAGE_KEYWORD_PREFIX.length));
  if (!bytes) return null;
  try {
    const value: unknown = JSON.parse(new TextDecoder().decode(bytes));
    const isManifest =
      typeof value === 'object' &&
      value !== null &&
      (value as { version?: unknown }).version === PACKAGE_MANIFEST_VERSION;
    return isManifest ? (value as JobPackageManifest) : null;
  } catch {
    return null;
  }
}

/** The manifest of a PDF's bytes, or null; never fails. */
export async function readPackageManifest(bytes: Uint8Array): Promise<JobPackageManifest | null> {
  try {
    const { PDFDocument } = await import('@cantoo/pdf-lib');
    const doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
    return manifestFromKeywords(doc.getKeywords());
  } catch {
    return null;
  }
}
