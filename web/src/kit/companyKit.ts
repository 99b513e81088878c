// The company kit: the user's company details, read once and kept in memory
// so that code drawing notes and reports can read it without waiting.

import { invoke, loadAppData, saveAppData } from '../native';
import { toBase64 } from '../encoding/base64';
import { pictureType } from '../markup/pictures';
import {
  fitsLibrary,
  oversizedPictureText,
  SITE_PRESETS_KEY,
  STAMPS_KEY,
} from '../stores/libraries';
import {
  EMPTY_KIT,
  KIT_TEXT_FIELDS,
  kitDetailsFor,
  type CompanyKit,
  type KitContents,
} from './kitContents';

export const COMPANY_KIT_KEY = 'company-kit';

/** The stored fields laid over the empty kit; a field of the wrong kind keeps its default. */
export function kitFromRecord(value: unknown): CompanyKit {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return EMPTY_KIT;
  const record = value as Record<string, unknown>;
  const kit: CompanyKit = { ...EMPTY_KIT };
  for (const key of KIT_TEXT_FIELDS) {
    const field = record[key];
    if (typeof field === 'string') kit[key] = field;
  }
  const licenses = record.licenseNumbers;
  if (Array.isArray(licenses) && licenses.every((entry) => typeof entry === 'string')) {
    kit.licenseNumbers = licenses;
  }
  if (typeof record.logoDataUrl === 'string') kit.logoDataUrl = record.logoDataUrl;
  return kit;
}

let cached: CompanyKit | null = null;

/** The stored kit; read once, then answered from memory. Never fails. */
export async function loadKit(): Promise<CompanyKit> {
  if (cached) return cached;
  const kit = kitFromRecord(await loadAppData(COMPANY_KIT_KEY));
  cached ??= kit;
  return cached;
}

/** The kit in memory, or the empty kit before it has been read. */
export function kitSync(): CompanyKit {
  return cached ?? EMPTY_KIT;
}

/** Keeps the kit in memory and writes it whole (a failed write is only logged). */
export function saveKit(kit: CompanyKit): Promise<void> {
  cached = kit;
  return saveAppData(COMPANY_KIT_KEY, kit);
}

/** What a company-kit file holds, read without applying it; each part null when the file lacks it. */
export interface CompanyKitPreview {
  schemaVersion: number;
  kit: unknown;
  presets: unknown;
  stamps: unknown;
}

/** Reads a company-kit file; fails with the host's own text (for example a file that is no kit). */
export function previewKitFile(path: string): Promise<CompanyKitPreview> {
  return invoke<CompanyKitPreview>('import_company_kit', { srcPath: path });
}

let reloadLibraries: (() => Promise<void>) | null = null;

/** The stamp and preset libraries hand in their reload here, to reread what an applied kit stored. */
export function setKitLibrariesReload(reload: () => Promise<void>): void {
  reloadLibraries = reload;
}

/** Puts the file's checked members in place of the user's own; a member left out changes nothing. */
export async function applyKitContents(contents: KitContents): Promise<void> {
  // The details replace the current ones whole (a kit without a logo removes the logo), but for the
  // user's own name.
  if (contents.kit.state === 'taken')
    await saveKit(kitDetailsFor(await loadKit(), contents.kit.value));
  if (contents.presets.state === 'taken')
    await saveAppData(SITE_PRESETS_KEY, contents.presets.value);
  if (contents.stamps.state === 'taken') await saveAppData(STAMPS_KEY, contents.stamps.value);
  await reloadLibraries?.();
}

/** Packs the stored company details, site presets and stamps into a company-kit file. */
export function exportKitFile(path: string): Promise<void> {
  return invoke('export_company_kit', { destPath: path });
}

export function bytesToDataUrl(bytes: Uint8Array, mime: string): string {
  return `data:${mime};base64,${toBase64(bytes)}`;
}

export const MAX_LOGO_BYTES = 2 * 1024 * 1024;

/**
 * The logo's data URL, typed by its bytes: a JPEG named .png is a JPEG, and every seat that
 * imports the kit checks the bytes against the type. Refuses what the kit cannot carry.
 */
export function logoDataUrl(bytes: Uint8Array): string {
  if (bytes.length > MAX_LOGO_BYTES) throw new Error('Logo images should be under 2 MB');
  const type = pictureType(bytes);
  if (type === null) throw new Error('the file is not a PNG or JPEG image');
  // Held to the bound every importing seat applies, so a logo stored here is never refused there.
  if (!fitsLibrary(bytes)) {
    throw new Error(oversizedPictureText(bytes) ?? 'the image does not say its size in pixels');
  }
  return bytesToDataUrl(bytes, `image/${type}`);
}
