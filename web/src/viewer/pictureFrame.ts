// Where a page's picture drawn through one viewport lies once the page is
// shown through another (after a zoom, a turn or a crop): the picture is
// carried there by a CSS transform until the page is drawn anew, so what it
// shows stays over the same content and is never stretched into the new box.

import { composeAffine, type Affine } from '../markup';

export type { Affine };

function invert([a, b, c, d, e, f]: Affine): Affine {
  const det = a * d - b * c;
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

/** The map from the drawn picture's box to the box shown now, both from their viewports' transforms. */
export function carriedPicture(
  drawnThrough: readonly number[],
  shownThrough: readonly number[],
): Affine {
  return composeAffine(shownThrough, invert(drawnThrough as unknown as Affine));
}

export const cssMatrix = (map: Affine): string => `matrix(${map.join(', ')})`;
