// What the photo board does to the photo list: pairs made and broken, roles, sets moved, sorting, and the
// pairing results of the matchers applied. Each operation answers a new list.

import type { PhotoLayout } from '../packages/manifest';
import type { PhotoPairing } from '../photos/pairing';
import { photoSets, type PackageItem } from './items';

type Photos = readonly PackageItem[];

const withoutPair = (photo: PackageItem): PackageItem => {
  const rest = { ...photo };
  delete rest.pairId;
  delete rest.pairRole;
  return rest;
};

/** a before, b after; their old partners are set free, and b is moved right after a. */
export function pairPhotos(photos: Photos, a: string, b: string): PackageItem[] {
  if (a === b) return [...photos];
  const next = photos.map((photo) => {
    if (photo.id === a)
      return { ...photo, pairId: b, pairRole: 'before' as const, standalone: false };
    if (photo.id === b)
      return { ...photo, pairId: a, pairRole: 'after' as const, standalone: false };
    return photo.pairId === a || photo.pairId === b ? withoutPair(photo) : photo;
  });
  const first = next.find((photo) => photo.id === a)!;
  const second = next.find((photo) => photo.id === b)!;
  const rest = next.filter((photo) => photo.id !== a && photo.id !== b);
  const at = next.slice(0, next.indexOf(first)).filter((photo) => photo.id !== b).length;
  return [...rest.slice(0, at), first, second, ...rest.slice(at)];
}

export function clearPair(photos: Photos, id: string): PackageItem[] {
  const partner = photos.find((photo) => photo.id === id)?.pairId;
  return photos.map((photo) =>
    photo.id === id || photo.id === partner ? withoutPair(photo) : photo,
  );
}

export function toggleStandalone(photos: Photos, id: string): PackageItem[] {
  const partner = photos.find((photo) => photo.id === id)?.pairId;
  return photos.map((photo) => {
    if (photo.id === id) return { ...withoutPair(photo), standalone: !photo.standalone };
    return photo.id === partner ? withoutPair(photo) : photo;
  });
}

/** A paired photo takes the role and its partner the other; an unpaired one changes places instead. */
export function makeRole(photos: Photos, id: string, role: 'before' | 'after'): PackageItem[] {
  const index = photos.findIndex((photo) => photo.id === id);
  const photo = photos[index];
  if (!photo || photo.standalone) return [...photos];
  if (photo.pairId) {
    const other = role === 'before' ? 'after' : 'before';
    return photos.map((entry) => {
      if (entry.id === id) return { ...entry, pairRole: role };
      return entry.id === photo.pairId ? { ...entry, pairRole: other } : entry;
    });
  }
  if (!roleMoveAllowed(photos, id, role)) return [...photos];
  return swapped(photos, index, role === 'before' ? index - 1 : index + 1);
}

/** Whether Make before / Make after applies to the photo. */
export function roleMoveAllowed(photos: Photos, id: string, role: 'before' | 'after'): boolean {
  const index = photos.findIndex((photo) => photo.id === id);
  const photo = photos[index];
  if (!photo || photo.standalone) return false;
  if (photo.pairId) return true;
  return role === 'before' ? index % 2 === 1 : index % 2 === 0 && index < photos.length - 1;
}

function swapped(photos: Photos, i: number, j: number): PackageItem[] {
  const next = [...photos];
  if (j < 0 || j >= next.length) return next;
  [next[i], next[j]] = [next[j]!, next[i]!];
  return next;
}

export function removePhoto(photos: Photos, id: string): PackageItem[] {
  const partner = photos.find((photo) => photo.id === id)?.pairId;
  return photos
    .filter((photo) => photo.id !== id)
    .map((photo) => (photo.id === partner ? withoutPair(photo) : photo));
}

export function movePhoto(photos: Photos, id: string, delta: -1 | 1): PackageItem[] {
  const index = photos.findIndex((photo) => photo.id === id);
  return index < 0 ? [...photos] : swapped(photos, index, index + delta);
}

export function moveSet(photos: Photos, id: string, delta: -1 | 1): PackageItem[] {
  const sets = photoSets(photos);
  const index = sets.findIndex((set) => set.some((photo) => photo.id === id));
  const other = index + delta;
  if (index < 0 || other < 0 || other >= sets.length) return [...photos];
  [sets[index], sets[other]] = [sets[other]!, sets[index]!];
  return sets.flat();
}

const collator = new Intl.Collator(undefined, { numeric: true });

export const sortedByTitle = (photos: Photos) =>
  [...photos].sort((a, b) => collator.compare(a.label, b.label));

export function sortedByTime(photos: Photos): PackageItem[] {
  const timed = photos.filter((photo) => photo.takenAt !== undefined);
  const untimed = photos.filter((photo) => photo.takenAt === undefined);
  return [...timed.sort((a, b) => a.takenAt! - b.takenAt!), ...untimed];
}

/** A matcher's pairs on the list: pairs kept together, before first, every other photo standalone. */
export function applyPhotoPairing(
  photos: Photos,
  pairing: PhotoPairing,
  layout: PhotoLayout,
): { photos: PackageItem[]; layout: PhotoLayout } {
  const partners = new Map<string, { pairId: string; pairRole: 'before' | 'after' }>();
  for (const { beforeId, afterId } of pairing.pairs) {
    partners.set(beforeId, { pairId: afterId, pairRole: 'before' });
    partners.set(afterId, { pairId: beforeId, pairRole: 'after' });
  }
  let next = photos.map((photo) => {
    const pair = partners.get(photo.id);
    return pair
      ? { ...photo, ...pair, standalone: false }
      : { ...withoutPair(photo), standalone: true };
  });
  const order = pairing.orderedIds;
  if (order && order.length > 0) {
    const place = new Map(order.map((id, i) => [id, i]));
    const rank = (photo: PackageItem) => place.get(photo.id) ?? Number.MAX_SAFE_INTEGER;
    next = next.sort((a, b) => rank(a) - rank(b));
  }
  return {
    photos: photoSets(next).flat(),
    layout: pairing.pairs.length > 0 ? 'before-after' : layout,
  };
}

export interface PairLabel {
  pairNumber: number;
  role: 'before' | 'after';
  explicit: boolean;
}

export function pairLabels(photos: Photos): Map<string, PairLabel> {
  const labels = new Map<string, PairLabel>();
  photoSets(photos).forEach(([first, second], i) => {
    labels.set(first!.id, {
      pairNumber: i + 1,
      role: 'before',
      explicit: Boolean(first!.pairId) || Boolean(first!.standalone),
    });
    if (second) {
      labels.set(second.id, { pairNumber: i + 1, role: 'after', explicit: Boolean(second.pairId) });
    }
  });
  return labels;
}

export function roleText(photo: PackageItem, label: PairLabel | undefined): string {
  if (photo.standalone) return 'Not a pair';
  if (!label) return 'Unpaired';
  if (!label.explicit) return 'Unpaired · shares page';
  return `Pair ${label.pairNumber} · ${label.role === 'before' ? 'Before' : 'After'}`;
}

export type BoardFilter = 'all' | 'paired' | 'auto' | 'standalone';

export function inFilter(photo: PackageItem, label: PairLabel | undefined, filter: BoardFilter) {
  if (filter === 'paired') return Boolean(photo.pairId);
  if (filter === 'standalone') return Boolean(photo.standalone);
  if (filter === 'auto') return !photo.standalone && !photo.pairId && !label?.explicit;
  return true;
}

export type CaptionTask =
  | { kind: 'pair'; before: PackageItem; after: PackageItem }
  | { kind: 'single'; photo: PackageItem };

const blank = (photo: PackageItem) => (photo.caption ?? '').trim() === '';

/** The photos without a caption as requests: a pair whose two photos both lack one is asked once. */
export function captionTasks(photos: Photos): CaptionTask[] {
  const byId = new Map(photos.map((photo) => [photo.id, photo]));
  const taken = new Set<string>();
  const tasks: CaptionTask[] = [];
  for (const photo of photos) {
    if (taken.has(photo.id) || !blank(photo)) continue;
    taken.add(photo.id);
    const partner = photo.pairId ? byId.get(photo.pairId) : undefined;
    if (partner && blank(partner) && !taken.has(partner.id)) {
      taken.add(partner.id);
      const [before, after] = photo.pairRole === 'after' ? [partner, photo] : [photo, partner];
      tasks.push({ kind: 'pair', before, after });
    } else {
      tasks.push({ kind: 'single', photo });
    }
  }
  return tasks;
}
