// The Recent row of the stamp picker, read back from the recent keys.

import type { BadgeStamp, SavedStamp } from '../../stores/libraries';

export type StampTile =
  | { kind: 'badge'; key: string; badge: BadgeStamp }
  | { kind: 'image'; key: string; stamp: SavedStamp };

/**
 * A badge key gives its badge whether or not the built-in table still has it;
 * an image key without its stamp (deleted another way) gives no tile.
 */
export function recentTiles(keys: readonly string[], stamps: readonly SavedStamp[]): StampTile[] {
  return keys.flatMap((key): StampTile[] => {
    if (key.startsWith('badge:')) {
      const [, label = '', color = '', dated] = key.split(':');
      return [{ kind: 'badge', key, badge: { label, color, dated: dated === '1' } }];
    }
    const stamp = stamps.find((entry) => `img:${entry.id}` === key);
    return stamp ? [{ kind: 'image', key, stamp }] : [];
  });
}
