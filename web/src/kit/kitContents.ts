// What a company-kit file from someone else may put into this program. Each of its three members is taken
// whole or left out whole, and only once every field in it has the shape the program relies on: a stored
// value of the wrong shape would otherwise reach the next start.

import { counted } from '../document/names';
import { fromBase64 } from '../encoding/base64';
import { fitsLibrary, type SavedStamp, type SitePreset } from '../stores/libraries';

export type { SavedStamp, SitePreset };

export interface CompanyKit {
  companyName: string;
  companyAddress: string;
  companyPhone: string;
  licenseNumbers: string[];
  authorName: string;
  /** A PNG or JPEG as a data URL; absent without a logo. */
  logoDataUrl?: string;
}

export const EMPTY_KIT: CompanyKit = {
  companyName: '',
  companyAddress: '',
  companyPhone: '',
  licenseNumbers: [],
  authorName: '',
};

/** Why a member counts as not included: absent from the file, or present and refused. */
export type Member<T> = { state: 'absent' } | { state: 'refused' } | { state: 'taken'; value: T };

export interface KitContents {
  kit: Member<CompanyKit>;
  presets: Member<SitePreset[]>;
  stamps: Member<SavedStamp[]>;
}

/** Far beyond any real kit, small enough that a hostile one cannot swell the stored documents. */
export const KIT_LIMITS = {
  textLength: 2000,
  listLength: 500,
  imageBytes: 2 * 1024 * 1024,
};

type Fields = Record<string, unknown>;

function isRecord(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isText(value: unknown): value is string {
  return typeof value === 'string' && value.length <= KIT_LIMITS.textLength;
}

function isOptionalText(value: unknown): boolean {
  return value === undefined || isText(value);
}

function isTextList(value: unknown): value is string[] {
  return Array.isArray(value) && value.length <= KIT_LIMITS.listLength && value.every(isText);
}

const IMAGE_URL = /^data:image\/(png|jpeg);base64,([A-Za-z0-9+/]*={0,2})$/;
const MAGIC: Record<string, string> = { png: '\x89PNG', jpeg: '\xff\xd8\xff' };
const MAX_IMAGE_URL = 'data:image/jpeg;base64,'.length + Math.ceil(KIT_LIMITS.imageBytes / 3) * 4;

/**
 * A PNG or JPEG data URL whose first bytes are of the type it names, of at
 * most the image limit, whose header declares no more pixels a side than a
 * library picture may have.
 */
export function isImageDataUrl(value: unknown): value is string {
  if (typeof value !== 'string' || value.length > MAX_IMAGE_URL) return false;
  const match = IMAGE_URL.exec(value);
  if (!match) return false;
  const [, type = '', data = ''] = match;
  const bytes = fromBase64(data);
  if (!bytes || !String.fromCharCode(...bytes.subarray(0, 4)).startsWith(MAGIC[type] ?? '')) {
    return false;
  }
  return fitsLibrary(bytes);
}

export const KIT_TEXT_FIELDS = [
  'companyName',
  'companyAddress',
  'companyPhone',
  'authorName',
] as const;

function companyKitOf(value: unknown): CompanyKit | null {
  if (!isRecord(value)) return null;
  if (!KIT_TEXT_FIELDS.every((key) => isOptionalText(value[key]))) return null;
  if (value.licenseNumbers !== undefined && !isTextList(value.licenseNumbers)) return null;
  if (value.logoDataUrl !== undefined && !isImageDataUrl(value.logoDataUrl)) return null;
  const kit: CompanyKit = { ...EMPTY_KIT };
  for (const key of KIT_TEXT_FIELDS) if (typeof value[key] === 'string') kit[key] = value[key];
  if (isTextList(value.licenseNumbers)) kit.licenseNumbers = value.licenseNumbers;
  if (isImageDataUrl(value.logoDataUrl)) kit.logoDataUrl = value.logoDataUrl;
  return kit;
}

function isPreset(value: unknown): value is SitePreset {
  return (
    isRecord(value) &&
    ['id', 'label', 'color'].every((key) => isText(value[key])) &&
    ['callout', 'arrow', 'line'].includes(value.kind as string) &&
    (value.shape === undefined || ['circle', 'box', 'cloud'].includes(value.shape as string)) &&
    (value.icon === undefined || value.icon === 'crane')
  );
}

function isPixelCount(value: unknown): boolean {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

function isStamp(value: unknown): value is SavedStamp {
  return (
    isRecord(value) &&
    isText(value.id) &&
    isText(value.name) &&
    isImageDataUrl(value.dataUrl) &&
    isPixelCount(value.width) &&
    isPixelCount(value.height)
  );
}

function listOf<T>(value: unknown, isEntry: (entry: unknown) => entry is T): T[] | null {
  if (!Array.isArray(value) || value.length > KIT_LIMITS.listLength) return null;
  return value.every(isEntry) ? value : null;
}

function member<T>(value: unknown, take: (value: unknown) => T | null): Member<T> {
  if (value === null || value === undefined) return { state: 'absent' };
  const taken = take(value);
  return taken === null ? { state: 'refused' } : { state: 'taken', value: taken };
}

/** The file's members as the program may store them. */
export function checkKitContents(preview: {
  kit: unknown;
  presets: unknown;
  stamps: unknown;
}): KitContents {
  return {
    kit: member(preview.kit, companyKitOf),
    presets: member(preview.presets, (value) => listOf(value, isPreset)),
    stamps: member(preview.stamps, (value) => listOf(value, isStamp)),
  };
}

function memberLine<T>(member: Member<T>, taken: (value: T) => string, refused: string): string {
  if (member.state === 'taken') return taken(member.value);
  return member.state === 'absent' ? 'not included' : `left out (${refused})`;
}

const countLine = (noun: string) => (list: unknown[]) =>
  `${counted(list.length, noun)} (replaces yours)`;

/**
 * The details the file brings laid over the user's own: the user's name is
 * theirs, and the sender's only fills it while it is empty.
 */
export function kitDetailsFor(own: CompanyKit, imported: CompanyKit): CompanyKit {
  return { ...imported, authorName: own.authorName || imported.authorName };
}

function authorLine(own: CompanyKit, kit: Member<CompanyKit>): string[] {
  if (kit.state !== 'taken') return [];
  if (own.authorName !== '') return [`Your name: ${own.authorName} (kept)`];
  if (kit.value.authorName === '') return [];
  return [`Your name: ${kit.value.authorName} (yours is empty)`];
}

/**
 * What applying the file would store over the user's own details, each member
 * that cannot be taken named as left out.
 */
export function kitPreviewLines(contents: KitContents, own: CompanyKit): string[] {
  return [
    `Company details: ${memberLine(
      contents.kit,
      (kit) => kit.companyName || '(no company details)',
      'not valid company details',
    )}`,
    ...authorLine(own, contents.kit),
    `Markup presets: ${memberLine(contents.presets, countLine('preset'), 'not a valid preset list')}`,
    `Custom stamps: ${memberLine(contents.stamps, countLine('stamp'), 'not a valid stamp list')}`,
  ];
}
