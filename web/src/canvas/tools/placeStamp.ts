// The stamp or signature waiting in the stamp store, made into a markup
// centred on the press point. It is not clamped: near an edge it may reach
// beyond the page.

import { newAnnotId, type Annot } from '../../markup';
import { todayText, type PlacingStamp } from '../../stores/libraries';

const IMAGE_MAX_WIDTH = { image: 200, signature: 180 };
const PT_PER_PX = 0.75;
const INK = '#111827';

/** `unit` is the page factor new markups are sized by. */
export function placedStamp(
  placing: PlacingStamp,
  page: number,
  p: { x: number; y: number },
  unit: number,
): Annot {
  const base = { id: newAnnotId(), page, opacity: 1 };
  if (placing.kind === 'badge') {
    const h = 40 * unit;
    const w = Math.max(80 * unit, [...placing.label].length * 20 * unit * 0.62 + 28 * unit);
    const box = { x: p.x - w / 2, y: p.y - h / 2, w, h };
    return { ...base, ...box, type: 'stamp', color: placing.color, label: placing.label };
  }
  const w = Math.min(IMAGE_MAX_WIDTH[placing.kind], placing.width * PT_PER_PX) * unit;
  const h = (w * placing.height) / placing.width;
  const box = { x: p.x - w / 2, y: p.y - h / 2, w, h };
  if (placing.kind === 'image') {
    return { ...base, ...box, type: 'stamp', color: INK, imageData: placing.dataUrl };
  }
  return {
    ...base,
    ...box,
    type: 'signature',
    color: INK,
    imageData: placing.dataUrl,
    ...(placing.withDate ? { dateText: todayText() } : {}),
  };
}
