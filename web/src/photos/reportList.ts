// The dialog's photo list: moving rows, and before/after pairs kept beside it.

import type { PhotoPair, PhotoPairing } from './pairing';

export function moved<T>(list: readonly T[], index: number, delta: -1 | 1): T[] {
  const other = index + delta;
  if (other < 0 || other >= list.length) return [...list];
  const next = [...list];
  [next[index], next[other]] = [next[other]!, next[index]!];
  return next;
}

/** The list in the pairing's order, or with each after moved right behind its before. */
export function inPairingOrder<T extends { id: string }>(
  list: readonly T[],
  pairing: PhotoPairing,
): T[] {
  const byId = new Map(list.map((item) => [item.id, item]));
  let ids = pairing.orderedIds;
  if (!ids) {
    const afterOf = new Map(pairing.pairs.map((pair) => [pair.beforeId, pair.afterId]));
    const beforeOf = new Map(pairing.pairs.map((pair) => [pair.afterId, pair.beforeId]));
    const placed = new Set<string>();
    ids = [];
    for (const { id } of list) {
      const group = afterOf.has(id)
        ? [id, afterOf.get(id)!]
        : beforeOf.has(id)
          ? [beforeOf.get(id)!, id]
          : [id];
      for (const member of group) if (!placed.has(member) && placed.add(member)) ids.push(member);
    }
  }
  return ids.map((id) => byId.get(id)).filter((item): item is T => item !== undefined);
}

export interface PairRole {
  role: 'before' | 'after';
  /** From 1, in list order of the befores. */
  number: number;
}

export function pairRoles(
  list: readonly { id: string }[],
  pairs: readonly PhotoPair[],
): Map<string, PairRole> {
  const position = new Map(list.map((item, i) => [item.id, i]));
  const sorted = pairs
    .filter((pair) => position.has(pair.beforeId) && position.has(pair.afterId))
    .sort((a, b) => position.get(a.beforeId)! - position.get(b.beforeId)!);
  const roles = new Map<string, PairRole>();
  sorted.forEach((pair, i) => {
    roles.set(pair.beforeId, { role: 'before', number: i + 1 });
    roles.set(pair.afterId, { role: 'after', number: i + 1 });
  });
  return roles;
}

/** The pairs without any that holds the photo. */
export function withoutPhoto(pairs: readonly PhotoPair[], id: string): PhotoPair[] {
  return pairs.filter((pair) => pair.beforeId !== id && pair.afterId !== id);
}
