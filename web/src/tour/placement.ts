// Where the tour's card goes beside the element it points at.

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const CARD_WIDTH = 320;
const MARGIN = 10;
// Room the card needs below its target before it moves above it.
const ROOM_BELOW = 140;

/** The card's position: below the target when there is room, else above it; never off the sides. */
export type CardPlacement =
  | { kind: 'centred' }
  | { kind: 'below'; left: number; top: number }
  | { kind: 'above'; left: number; bottom: number };

export function placeCard(
  target: Rect | null,
  viewport: { width: number; height: number },
): CardPlacement {
  if (!target) return { kind: 'centred' };
  const centre = target.left + target.width / 2;
  const left = Math.max(
    MARGIN,
    Math.min(centre - CARD_WIDTH / 2, viewport.width - CARD_WIDTH - MARGIN),
  );
  const bottom = target.top + target.height;
  if (bottom + ROOM_BELOW < viewport.height) {
    return { kind: 'below', left, top: bottom + MARGIN };
  }
  return { kind: 'above', left, bottom: viewport.height - target.top + MARGIN };
}
