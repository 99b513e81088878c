// Before/after pairing without AI: roles and item numbers from the file names,
// then positions, and a suggested report order by time and place.

import { readJpegExif, type PhotoExif } from './exif';
import { readFileBytes } from '../native';

export interface PhotoMatchItem {
  /** Unique in the set. */
  id: string;
  /** The file name; its words carry the roles and item numbers. */
  label: string;
  path: string;
  /** Filled in place from the file when missing. */
  meta?: PhotoExif;
}

export interface PhotoPair {
  beforeId: string;
  afterId: string;
}

export interface PhotoPairing {
  pairs: PhotoPair[];
  /** The ids in no pair, in input order. */
  soloIds: string[];
  /** Every id exactly once. */
  orderedIds?: string[];
  note?: string;
}

export interface LocationGroup {
  befores: PhotoMatchItem[];
  afters: PhotoMatchItem[];
}

export const PAIR_DISTANCE_M = 20;
export const RUNNER_UP_RATIO = 1.8;
export const ATTACH_DISTANCE_M = 40;
const EARTH_RADIUS_M = 6_371_000;
const UNDATED = Number.MAX_SAFE_INTEGER;

export function distanceMeters(lat1: number, lon1: number, lat2: number, lon2: number): number {
  const rad = Math.PI / 180;
  const dPhi = (lat2 - lat1) * rad;
  const dLambda = (lon2 - lon1) * rad;
  const a =
    Math.sin(dPhi / 2) ** 2 +
    Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin(dLambda / 2) ** 2;
  return 2 * EARTH_RADIUS_M * Math.asin(Math.sqrt(a));
}

const BEFORE_WORDS = new Set(['pre', 'before', 'existing', 'demo']);
const AFTER_WORDS = new Set(['post', 'after', 'final', 'complete', 'completed', 'closeout']);

export function photoRoleFromName(name: string): 'before' | 'after' | null {
  const words = name.toLowerCase().split(/[^\p{L}]+/u);
  if (words.some((word) => BEFORE_WORDS.has(word))) return 'before';
  if (words.some((word) => AFTER_WORDS.has(word))) return 'after';
  return null;
}

export function itemNumberFromName(name: string): string | null {
  const match = /_(\d{1,3})_(?:pre|before|post|after)_/.exec(name.toLowerCase());
  return match ? String(Number(match[1])) : null;
}

/** Fills every missing meta from its file; a file that cannot be read gets an empty one. */
export async function fillPhotoMeta(
  items: PhotoMatchItem[],
  read: (path: string) => Promise<Uint8Array> = readFileBytes,
): Promise<void> {
  for (const item of items) {
    if (item.meta) continue;
    try {
      item.meta = readJpegExif(await read(item.path));
    } catch {
      item.meta = {};
    }
  }
}

export interface RoleSplit {
  befores: PhotoMatchItem[];
  afters: PhotoMatchItem[];
  unnamed: PhotoMatchItem[];
  breakdown: string;
}

export function splitByRole(items: PhotoMatchItem[]): RoleSplit {
  const befores: PhotoMatchItem[] = [];
  const afters: PhotoMatchItem[] = [];
  const unnamed: PhotoMatchItem[] = [];
  for (const item of items) {
    const role = photoRoleFromName(item.label);
    (role === 'before' ? befores : role === 'after' ? afters : unnamed).push(item);
  }
  const breakdown = `filenames: ${befores.length} PRE, ${afters.length} POST, ${unnamed.length} unmarked`;
  return { befores, afters, unnamed, breakdown };
}

type Placed = PhotoMatchItem & { meta: { lat: number; lon: number } };

export function hasPosition(item: PhotoMatchItem): item is Placed {
  return item.meta?.lat !== undefined && item.meta.lon !== undefined;
}

function apart(a: Placed, b: Placed): number {
  return distanceMeters(a.meta.lat, a.meta.lon, b.meta.lat, b.meta.lon);
}

function pairByItemNumber(befores: PhotoMatchItem[], afters: PhotoMatchItem[]): PhotoPair[] {
  const byNumber = new Map<string, { befores: PhotoMatchItem[]; afters: PhotoMatchItem[] }>();
  const entry = (number: string) => {
    let found = byNumber.get(number);
    if (!found) byNumber.set(number, (found = { befores: [], afters: [] }));
    return found;
  };
  for (const item of befores) {
    const number = itemNumberFromName(item.label);
    if (number !== null) entry(number).befores.push(item);
  }
  for (const item of afters) {
    const number = itemNumberFromName(item.label);
    if (number !== null && byNumber.has(number)) entry(number).afters.push(item);
  }
  const pairs: PhotoPair[] = [];
  for (const group of byNumber.values()) {
    if (group.befores.length === 1 && group.afters.length === 1) {
      pairs.push({ beforeId: group.befores[0]!.id, afterId: group.afters[0]!.id });
    }
  }
  return pairs;
}

/** The nearest candidate (the first wins a tie) and the runner-up's distance. */
function nearest(
  to: Placed,
  candidates: Placed[],
): { item: Placed; distance: number; runnerUp: number } | null {
  let best: Placed | null = null;
  let bestDistance = Infinity;
  let runnerUp = Infinity;
  for (const candidate of candidates) {
    const distance = apart(to, candidate);
    if (distance < bestDistance) {
      runnerUp = bestDistance;
      best = candidate;
      bestDistance = distance;
    } else if (distance < runnerUp) {
      runnerUp = distance;
    }
  }
  return best && { item: best, distance: bestDistance, runnerUp };
}

function pairByGps(befores: Placed[], afters: Placed[]): PhotoPair[] {
  const freeBefores = [...befores];
  const freeAfters = [...afters];
  const pairs: PhotoPair[] = [];
  for (const after of afters) {
    const forAfter = nearest(after, freeBefores);
    if (!forAfter || forAfter.distance > PAIR_DISTANCE_M) continue;
    if (!(forAfter.runnerUp > RUNNER_UP_RATIO * forAfter.distance)) continue;
    const forBefore = nearest(forAfter.item, freeAfters);
    if (forBefore?.item !== after || !(forBefore.runnerUp > RUNNER_UP_RATIO * forBefore.distance)) {
      continue;
    }
    pairs.push({ beforeId: forAfter.item.id, afterId: after.id });
    freeBefores.splice(freeBefores.indexOf(forAfter.item), 1);
    freeAfters.splice(freeAfters.indexOf(after), 1);
  }
  return pairs;
}

function clusterByGps(
  befores: Placed[],
  afters: Placed[],
): { pairs: PhotoPair[]; ambiguous: LocationGroup[] } {
  const beforeIds = new Set(befores.map((item) => item.id));
  let groups: Placed[][] = [];
  for (const photo of [...befores, ...afters]) {
    const near = groups.filter((group) =>
      group.some((member) => apart(member, photo) <= PAIR_DISTANCE_M),
    );
    groups = [...groups.filter((group) => !near.includes(group)), [...near.flat(), photo]];
  }
  const pairs: PhotoPair[] = [];
  const ambiguous: LocationGroup[] = [];
  for (const group of groups) {
    const groupBefores = group.filter((item) => beforeIds.has(item.id));
    const groupAfters = group.filter((item) => !beforeIds.has(item.id));
    if (groupBefores.length === 1 && groupAfters.length === 1) {
      pairs.push({ beforeId: groupBefores[0]!.id, afterId: groupAfters[0]!.id });
    } else if (groupBefores.length > 0 && groupAfters.length > 0) {
      // In input order within each side.
      ambiguous.push({
        befores: befores.filter((item) => groupBefores.includes(item)),
        afters: afters.filter((item) => groupAfters.includes(item)),
      });
    }
  }
  return { pairs, ambiguous };
}

export interface PassesResult {
  pairs: PhotoPair[];
  ambiguous: LocationGroup[];
  used: Set<string>;
}

export function runPairingPasses(
  befores: PhotoMatchItem[],
  afters: PhotoMatchItem[],
): PassesResult {
  const used = new Set<string>();
  const take = (pairs: PhotoPair[]) => {
    for (const pair of pairs) used.add(pair.beforeId).add(pair.afterId);
    return pairs;
  };
  const free = (items: PhotoMatchItem[]) =>
    items.filter((item) => !used.has(item.id)).filter(hasPosition);
  const byNumber = take(pairByItemNumber(befores, afters));
  const byGps = take(pairByGps(free(befores), free(afters)));
  const clusters = clusterByGps(free(befores), free(afters));
  const byGroup = take(clusters.pairs);
  return { pairs: [...byNumber, ...byGps, ...byGroup], ambiguous: clusters.ambiguous, used };
}

const timeOf = (item: PhotoMatchItem) => item.meta?.takenAt ?? UNDATED;
const byTime = (a: PhotoMatchItem, b: PhotoMatchItem) => timeOf(a) - timeOf(b);

export function orderByTimeAndPlace(
  items: PhotoMatchItem[],
  pairs: PhotoPair[],
): string[] | undefined {
  if (!items.some((item) => item.meta?.takenAt !== undefined || hasPosition(item)))
    return undefined;
  const byId = new Map(items.map((item) => [item.id, item]));
  const groups = pairs
    .map((pair) => {
      const before = byId.get(pair.beforeId)!;
      const after = byId.get(pair.afterId)!;
      const anchor = hasPosition(before) ? before : hasPosition(after) ? after : null;
      return {
        before,
        after,
        anchor,
        time: Math.min(timeOf(before), timeOf(after)),
        attached: [] as PhotoMatchItem[],
      };
    })
    .sort((a, b) => a.time - b.time);
  const paired = new Set(pairs.flatMap((pair) => [pair.beforeId, pair.afterId]));
  const leftovers: PhotoMatchItem[] = [];
  for (const item of items) {
    if (paired.has(item.id)) continue;
    let home: (typeof groups)[number] | null = null;
    let homeDistance = Infinity;
    if (hasPosition(item)) {
      for (const group of groups) {
        if (!group.anchor) continue;
        const distance = apart(item, group.anchor);
        if (distance <= ATTACH_DISTANCE_M && distance <= homeDistance) {
          home = group;
          homeDistance = distance;
        }
      }
    }
    (home ? home.attached : leftovers).push(item);
  }
  return [
    ...groups.flatMap((group) => [group.before, group.after, ...group.attached.sort(byTime)]),
    ...leftovers.sort(byTime),
  ].map((item) => item.id);
}

export function allSolo(items: PhotoMatchItem[]): PhotoPairing {
  return { pairs: [], soloIds: items.map((item) => item.id) };
}

/** No pairs when only one side is marked: the result AI pairing shares. */
export function oneSidedPairing(items: PhotoMatchItem[], split: RoleSplit): PhotoPairing {
  const [missing, present] =
    split.befores.length > 0 ? ['POST', 'PRE/before'] : ['PRE', 'POST/completion'];
  return {
    ...allSolo(items),
    orderedIds: orderByTimeAndPlace(items, []),
    note:
      `No pairs possible — ${split.breakdown}. Without any ${missing} photos there is nothing to match ` +
      `the ${present} shots against, so everything is solo.`,
  };
}

export function soloIdsBesides(items: PhotoMatchItem[], pairs: PhotoPair[]): string[] {
  const paired = new Set(pairs.flatMap((pair) => [pair.beforeId, pair.afterId]));
  return items.map((item) => item.id).filter((id) => !paired.has(id));
}

export async function autoPairPhotos(items: PhotoMatchItem[]): Promise<PhotoPairing> {
  if (items.length < 2) return allSolo(items);
  await fillPhotoMeta(items);
  const split = splitByRole(items);
  if (split.befores.length === 0 && split.afters.length === 0) {
    return {
      ...allSolo(items),
      orderedIds: orderByTimeAndPlace(items, []),
      note:
        `These filenames don't say PRE/POST (${split.breakdown}) — nothing to match on without AI. ` +
        'Try AI pair, or rename with pre/post.',
    };
  }
  if (split.befores.length === 0 || split.afters.length === 0) return oneSidedPairing(items, split);
  const { pairs } = runPairingPasses(split.befores, split.afters);
  const soloIds = soloIdsBesides(items, pairs);
  const note =
    pairs.length > 0
      ? `${pairs.length} ${pairs.length === 1 ? 'pair' : 'pairs'} matched by GPS (${split.breakdown}), ` +
        `${soloIds.length} unpaired — AI pair can try the rest by sight.`
      : `No GPS-certain matches (${split.breakdown}) — several photos share each location, so GPS alone ` +
        "can't tell them apart. AI pair matches by sight instead.";
  return { pairs, soloIds, orderedIds: orderByTimeAndPlace(items, pairs), note };
}
