// The crop tool's arithmetic: the rectangle a drag leaves, where its bar
// sits.

import type { Box } from '../markup';

/** Neither side of a crop rectangle may be this small or smaller, in points. */
export const MIN_CROP_DRAG = 24;

export interface CropDrag {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** The dragged rectangle clamped to the page; null when a side is 24 pt or less. */
export function cropRect(drag: CropDrag, pageW: number, pageH: number): Box | null {
  const x = Math.max(0, Math.min(drag.x1, drag.x2));
  const y = Math.max(0, Math.min(drag.y1, drag.y2));
  const w = Math.min(pageW, Math.max(drag.x1, drag.x2)) - x;
  const h = Math.min(pageH, Math.max(drag.y1, drag.y2)) - y;
  return w > MIN_CROP_DRAG && h > MIN_CROP_DRAG ? { x, y, w, h } : null;
}

/** The bar's top-left in screen pixels from the page's corner: under the rectangle, inside the page. */
export function cropBarPosition(rect: Box, pageW: number, pageH: number, scale: number) {
  return {
    left: Math.max(4, Math.min(rect.x * scale, pageW * scale - 240)),
    top: Math.min((rect.y + rect.h) * scale + 6, pageH * scale - 38),
  };
}
