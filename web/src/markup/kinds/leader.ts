// Leaders: a text box with a line to an arrow tip.

import type { LeaderAnnot } from '../types';
import type { MarkupKind } from './kind';

export const leaderKind: MarkupKind<LeaderAnnot> = {
  // The text box only; the tip is not included.
  bounds: ({ x, y, w, h }) => ({ x, y, w, h }),
  offset: (annot, dx, dy) => ({
    ...annot,
    x: annot.x + dx,
    y: annot.y + dy,
    tipX: annot.tipX + dx,
    tipY: annot.tipY + dy,
  }),
};

/** Where the line from the box's centre to the tip leaves the box; the tip when it lies inside. */
export function leaderAnchor({ x, y, w, h, tipX, tipY }: LeaderAnnot): [number, number] {
  const cx = x + w / 2;
  const cy = y + h / 2;
  const dx = tipX - cx;
  const dy = tipY - cy;
  if (dx === 0 && dy === 0) return [cx, cy];
  const limitX = dx === 0 ? Infinity : w / 2 / Math.abs(dx);
  const limitY = dy === 0 ? Infinity : h / 2 / Math.abs(dy);
  const t = Math.min(limitX, limitY, 1);
  return [cx + t * dx, cy + t * dy];
}
