// A job package's entries and vocabulary: its documents and photos, the package types with the options each
// recommends, the photo layouts, the before/after grouping of photos and the output names.

import type { PackageMeta, PackageOptions, PackageType, PhotoLayout } from '../packages/manifest';

// A type rather than an interface, so that it passes where the manifest codec takes any record.
export type PackageItem = {
  id: string;
  kind: 'pdf' | 'photo';
  path: string;
  /** The title shown in the package. */
  label: string;
  caption?: string;
  /** The other photo of its before/after pair. */
  pairId?: string;
  pairRole?: 'before' | 'after';
  /** Marked as belonging to no pair. */
  standalone?: boolean;
  /** Restored from a manifest but not found as a file that may be read: left out of the build. */
  unavailable?: boolean;
  // The photo board's own, not stored.
  previewUrl?: string;
  takenAt?: number;
  hasGps?: boolean;
  previewFailed?: boolean;
};

export const newPackageItemId = () => `pkg-${crypto.randomUUID()}`;

export const ITEM_EXTENSIONS = { pdf: /\.pdf$/i, photo: /\.(png|jpe?g)$/i };

/** The paths not yet listed (letter case ignored) appended as items titled by their file names. */
export function withItemPaths(
  items: readonly PackageItem[],
  paths: readonly string[],
  kind: PackageItem['kind'],
): PackageItem[] {
  const known = new Set(items.map((item) => item.path.toLowerCase()));
  const added: PackageItem[] = [];
  for (const path of paths) {
    if (known.has(path.toLowerCase())) continue;
    known.add(path.toLowerCase());
    const label = path.slice(path.lastIndexOf('/') + 1).replace(ITEM_EXTENSIONS[kind], '');
    added.push({ id: newPackageItemId(), kind, path, label });
  }
  return [...items, ...added];
}

export const PACKAGE_TYPES: readonly { key: PackageType; label: string }[] = [
  { key: 'closeout', label: 'Closeout Packet' },
  { key: 'carrier', label: 'Carrier / Insurance Packet' },
  { key: 'daily', label: 'Daily Job Packet' },
  { key: 'change-order', label: 'Change Order Packet' },
];

export function packageTypeLabel(type: PackageType): string {
  return (PACKAGE_TYPES.find((entry) => entry.key === type) ?? PACKAGE_TYPES[0]!).label;
}

export const PACKAGE_TYPE_DESCRIPTIONS: Record<PackageType, string> = {
  closeout: 'Final invoice, completion docs, signed forms, photos, and warranty/support files.',
  carrier: 'Estimate, scope, marked-up plans, photo evidence, change orders, and invoices.',
  daily: 'Daily log, safety briefing, site photos, delays, punch items, and work notes.',
  'change-order': 'Change order form plus supporting plan pages, photos, invoices, and signatures.',
};

export interface PackageTypeGuide {
  focus: string;
  options: PackageOptions;
  sections: string[];
}

export const PACKAGE_TYPE_GUIDE: Record<PackageType, PackageTypeGuide> = {
  closeout: {
    focus: 'Client-ready closeout with documents first, then final photo evidence.',
    options: {
      includeCover: true,
      includeToc: true,
      includeDividers: true,
      photoLayout: 'two-up',
      photoPageOrientation: 'landscape',
    },
    sections: [
      'Cover and clickable contents',
      'Signed/completed forms',
      'Invoices, return forms, or support docs',
      'Photo evidence section',
    ],
  },
  carrier: {
    focus: 'Evidence-forward packet for claim, carrier, or customer review.',
    options: {
      includeCover: true,
      includeToc: true,
      includeDividers: true,
      photoLayout: 'before-after',
      photoPageOrientation: 'landscape',
    },
    sections: [
      'Claim summary cover',
      'Estimate/scope/supporting PDFs',
      'Before/after photo evidence',
      'Change orders and invoices',
    ],
  },
  daily: {
    focus: 'Fast daily field report with fewer formal pages and larger job photos.',
    options: {
      includeCover: false,
      includeToc: false,
      includeDividers: false,
      photoLayout: 'large',
      photoPageOrientation: 'portrait',
    },
    sections: [
      'Daily log or briefing',
      'Site condition photos',
      'Delays, incidents, or punch items',
      'Crew/customer notes',
    ],
  },
  'change-order': {
    focus: 'Compact justification packet for added work, pricing, and approvals.',
    options: {
      includeCover: true,
      includeToc: false,
      includeDividers: true,
      photoLayout: 'grid',
      photoPageOrientation: 'portrait',
    },
    sections: [
      'Change order form',
      'Marked plan pages or scope notes',
      'Supporting photos',
      'Invoice/approval backup',
    ],
  },
};

export const PHOTO_LAYOUTS: readonly { key: PhotoLayout; label: string; perPage: number }[] = [
  { key: 'large', label: 'One large photo per page', perPage: 1 },
  { key: 'two-up', label: 'Two photos per page', perPage: 2 },
  { key: 'grid', label: 'Four-photo grid', perPage: 4 },
  // One photo set per page.
  { key: 'before-after', label: 'Before / after pairs', perPage: 2 },
];

/** Photos per page of a layout; an unknown layout counts as two-up. */
export function photosPerPage(layout: PhotoLayout): number {
  if (layout === 'large') return 1;
  if (layout === 'grid') return 4;
  return 2;
}

type SetPhoto = Pick<PackageItem, 'id' | 'pairId' | 'pairRole' | 'standalone'>;

const ROLE_ORDER = { before: 0, after: 1 } as const;
const roleRank = (photo: SetPhoto) => (photo.pairRole ? ROLE_ORDER[photo.pairRole] : 2);

/** The photos grouped as the before/after layout prints them: pairs, standalone photos and unpaired twosomes. */
export function photoSets<T extends SetPhoto>(photos: readonly T[]): T[][] {
  const byId = new Map(photos.map((photo) => [photo.id, photo]));
  const placed = new Set<string>();
  const sets: T[][] = [];
  let waiting: T | null = null;
  for (const photo of photos) {
    if (placed.has(photo.id)) continue;
    placed.add(photo.id);
    if (!photo.standalone && photo.pairId) {
      const partner = byId.get(photo.pairId);
      const set = [photo];
      if (partner && !placed.has(partner.id)) {
        placed.add(partner.id);
        set.push(partner);
      }
      // Stable: ties keep list order.
      sets.push(set.sort((a, b) => roleRank(a) - roleRank(b)));
    } else if (photo.standalone) {
      sets.push([photo]);
    } else if (waiting) {
      sets.push([waiting, photo]);
      waiting = null;
    } else {
      waiting = photo;
    }
  }
  if (waiting) sets.push([waiting]);
  return sets;
}

function cleanName(text: string): string {
  return text
    .trim()
    .replace(/[<>:"/\\|?*]+/g, ' ')
    .replace(/\s+/g, ' ')
    .slice(0, 90);
}

/** The tab name of a built package: the job name, else the claim number, else the type, then the type. */
export function packageFileName(meta: PackageMeta): string {
  const type = packageTypeLabel(meta.packageType);
  const name = cleanName(meta.jobName) || cleanName(meta.claimNumber) || type;
  return `${name} - ${type}.pdf`;
}

/** The name the dialog shows and its messages use: the fields as typed, only trimmed. */
export function outputName(meta: PackageMeta): string {
  const type = packageTypeLabel(meta.packageType);
  const name = meta.jobName.trim() || meta.claimNumber.trim() || type;
  return `${name} - ${type}.pdf`;
}

/** The title a section or photo carries: its label, or the file name when the label is empty. */
export function itemTitle(item: Pick<PackageItem, 'label' | 'path'>): string {
  return item.label !== ''
    ? item.label
    : item.path.slice(Math.max(item.path.lastIndexOf('/'), item.path.lastIndexOf('\\')) + 1);
}
