// The records of the user's libraries that outlive documents (image stamps,
// signatures, recent stamps, site presets), the built-in rows, and how each
// stored list is read back: a list of the wrong shape, or an entry missing a
// field, never reaches a store.

import { declaredPixelSize, fitsPixelBound } from '../markup/pictures';

export const STAMPS_KEY = 'stamps';
export const SIGNATURES_KEY = 'signatures';
export const STAMP_RECENTS_KEY = 'stamp-recents';
export const SITE_PRESETS_KEY = 'site-presets';

export const MAX_RECENT_STAMPS = 6;

/** A custom image stamp. */
export interface SavedStamp {
  id: string;
  name: string;
  /** A PNG or JPEG data URL. */
  dataUrl: string;
  width: number;
  height: number;
}

export interface SavedSignature {
  id: string;
  name: string;
  dataUrl: string;
  width: number;
  height: number;
  isInitials: boolean;
}

/** A built-in text stamp; never stored. */
export interface BadgeStamp {
  label: string;
  color: string;
  dated?: boolean;
}

export type SitePresetKind = 'callout' | 'arrow' | 'line';
export type SitePresetShape = 'circle' | 'box' | 'cloud';

export interface SitePreset {
  id: string;
  label: string;
  color: string;
  kind: SitePresetKind;
  shape?: SitePresetShape;
  icon?: 'crane';
}

/** The stamp or signature waiting for the next click on a page. */
export type PlacingStamp =
  | { kind: 'badge'; label: string; color: string }
  | { kind: 'image'; dataUrl: string; width: number; height: number }
  | { kind: 'signature'; dataUrl: string; width: number; height: number; withDate: boolean };

export const BUILT_IN_STAMPS: readonly BadgeStamp[] = [
  { label: 'APPROVED', color: '#46a758' },
  { label: 'COMPLETED', color: '#46a758' },
  { label: 'PAID', color: '#46a758' },
  { label: 'RECEIVED', color: '#3b82f6' },
  { label: 'DRAFT', color: '#6b7280' },
  { label: 'VOID', color: '#e5484d' },
  { label: 'CONFIDENTIAL', color: '#e5484d' },
  { label: 'REVISED', color: '#3b82f6', dated: true },
  { label: 'RECEIVED', color: '#3b82f6', dated: true },
];

export const BUILT_IN_SITE_PRESETS: readonly SitePreset[] = [
  {
    id: 'crane',
    label: 'CRANE',
    color: '#e5484d',
    kind: 'callout',
    shape: 'circle',
    icon: 'crane',
  },
  { id: 'staging', label: 'STAGING', color: '#f76b15', kind: 'callout', shape: 'box' },
  { id: 'dumpster', label: 'DUMPSTER', color: '#8a5a2b', kind: 'callout', shape: 'box' },
  { id: 'materials', label: 'MATERIALS', color: '#3b82f6', kind: 'callout', shape: 'box' },
  { id: 'access', label: 'ACCESS ROUTE', color: '#46a758', kind: 'arrow' },
  { id: 'noaccess', label: 'NO ACCESS', color: '#e5484d', kind: 'callout', shape: 'box' },
  { id: 'overhead', label: 'OVERHEAD LINES', color: '#ffc53d', kind: 'line' },
  { id: 'spotter', label: 'SPOTTER', color: '#a855f7', kind: 'callout', shape: 'circle' },
];

/** "badge:REVISED:#3b82f6:1": the base label, never the dated text. */
export function recentStampKey(badge: BadgeStamp): string {
  return `badge:${badge.label}:${badge.color}:${badge.dated ? '1' : '0'}`;
}

export const imageRecentKey = (stamp: SavedStamp) => `img:${stamp.id}`;

/** Today in the short numeric form of the page's locale. */
export const todayText = () => new Date().toLocaleDateString();

/** The label a badge is stamped with: a dated one carries today's date. */
export function datedStampLabel(badge: BadgeStamp): string {
  return badge.dated ? `${badge.label} ${todayText()}` : badge.label;
}

/** The largest side of a picture a library keeps, and so a company kit carries. */
export const MAX_LIBRARY_IMAGE_SIDE = 4000;

/**
 * Why a library picture is refused by the size its header declares, before
 * anything decodes it; null when it declares no more than the side.
 */
export function oversizedPictureText(bytes: Uint8Array): string | null {
  const declared = declaredPixelSize(bytes);
  if (!declared || Math.max(declared.width, declared.height) <= MAX_LIBRARY_IMAGE_SIDE) return null;
  return `the image is ${declared.width} × ${declared.height} pixels; at most ${MAX_LIBRARY_IMAGE_SIDE} a side can be kept`;
}

/** Whether a picture's header declares a size a library may keep. */
export const fitsLibrary = (bytes: Uint8Array) =>
  fitsPixelBound(bytes, {
    pixels: MAX_LIBRARY_IMAGE_SIDE * MAX_LIBRARY_IMAGE_SIDE,
    side: MAX_LIBRARY_IMAGE_SIDE,
  });

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === 'string';
const isPixels = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value > 0;
const IMAGE_URL = /^data:image\/(png|jpeg);base64,/;
const isImageUrl = (value: unknown): value is string => isText(value) && IMAGE_URL.test(value);

function stampOf(value: unknown): SavedStamp | null {
  if (!isFields(value)) return null;
  const { id, name, dataUrl, width, height } = value;
  if (!isText(id) || !isText(name) || !isImageUrl(dataUrl) || !isPixels(width) || !isPixels(height))
    return null;
  return { id, name, dataUrl, width, height };
}

function signatureOf(value: unknown): SavedSignature | null {
  const image = stampOf(value);
  if (!image || !isFields(value) || typeof value.isInitials !== 'boolean') return null;
  return { ...image, isInitials: value.isInitials };
}

const KINDS: readonly string[] = ['callout', 'arrow', 'line'];
const SHAPES: readonly string[] = ['circle', 'box', 'cloud'];

function presetOf(value: unknown): SitePreset | null {
  if (!isFields(value)) return null;
  const { id, label, color, kind, shape, icon } = value;
  if (!isText(id) || !isText(label) || !isText(color) || !isText(kind) || !KINDS.includes(kind))
    return null;
  const preset: SitePreset = { id, label, color, kind: kind as SitePresetKind };
  if (isText(shape) && SHAPES.includes(shape)) preset.shape = shape as SitePresetShape;
  // A stored preset without its icon takes the built-in one of its id.
  const builtIn = BUILT_IN_SITE_PRESETS.find((row) => row.id === id);
  if (icon === 'crane' || (icon === undefined && builtIn?.icon)) preset.icon = 'crane';
  return preset;
}

const recentOf = (value: unknown): string | null => (isText(value) ? value : null);

/**
 * The entries of a stored list that have their record's shape; null when the
 * document is not a list. Whatever is left out is named on the console.
 */
function listOf<T>(key: string, value: unknown, entryOf: (entry: unknown) => T | null): T[] | null {
  if (!Array.isArray(value)) {
    console.warn(`The stored "${key}" is not a list; it is read as empty`);
    return null;
  }
  const entries = value.map(entryOf).filter((entry): entry is T => entry !== null);
  if (entries.length < value.length) {
    console.warn(
      `${value.length - entries.length} entries of "${key}" were not readable and are left out`,
    );
  }
  return entries;
}

export interface LibraryLists {
  stamps: SavedStamp[];
  signatures: SavedSignature[];
  recentStamps: string[];
  sitePresets: SitePreset[];
}

export type LibraryField = keyof LibraryLists;

export const LIBRARY_KEYS: Readonly<Record<LibraryField, string>> = {
  stamps: STAMPS_KEY,
  signatures: SIGNATURES_KEY,
  recentStamps: STAMP_RECENTS_KEY,
  sitePresets: SITE_PRESETS_KEY,
};

const READERS: { [F in LibraryField]: (entry: unknown) => LibraryLists[F][number] | null } = {
  stamps: stampOf,
  signatures: signatureOf,
  recentStamps: recentOf,
  sitePresets: presetOf,
};

/** What a list is without a stored document: only the presets have built-in rows. */
export function libraryDefault<F extends LibraryField>(field: F): LibraryLists[F] {
  return (
    field === 'sitePresets' ? BUILT_IN_SITE_PRESETS.map((row) => ({ ...row })) : []
  ) as LibraryLists[F];
}

/** A stored document read back: null (none stored) gives the default, a wrong shape an empty list. */
export function libraryFromRecord<F extends LibraryField>(
  field: F,
  value: unknown,
): LibraryLists[F] {
  if (value === null || value === undefined) return libraryDefault(field);
  return (listOf(LIBRARY_KEYS[field], value, READERS[field]) ?? []) as LibraryLists[F];
}
