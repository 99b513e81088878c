// Quarter turns of a page's content, in markup coordinates: the origin is the
// displayed page's top-left corner, so a turn also moves the origin.

import type { QuarterTurn } from './types';

/** A quarter turn of a page displayed width × height, clockwise as /Rotate counts. */
export function quarterTurn(width: number, height: number, clockwise: boolean): QuarterTurn {
  return clockwise
    ? { point: (x, y) => [height - y, x], vector: (dx, dy) => [-dy, dx] }
    : { point: (x, y) => [y, width - x], vector: (dx, dy) => [dy, -dx] };
}

/**
 * The quarter turns that take a page's content from one rotation to the
 * other, each in the page's coordinates as the turn before left them.
 */
export function turnsBetween(
  width: number,
  height: number,
  from: number,
  to: number,
): QuarterTurn[] {
  const quarters = ((Math.round((to - from) / 90) % 4) + 4) % 4;
  if (quarters === 3) return [quarterTurn(width, height, false)];
  return Array.from({ length: quarters }, (_, i) =>
    i % 2 === 0 ? quarterTurn(width, height, true) : quarterTurn(height, width, true),
  );
}
