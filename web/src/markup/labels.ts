// Label pills: the rounded labels of callouts, arrows, measurements, scale lines and crane radii.

export const PILL_FONT_SIZE = 11;
export const PILL_HEIGHT = 18;

/** Grows with the page: 1 up to a short side of 612 pt, proportional above, at most 8. */
export function labelScale(width: number, height: number): number {
  return Math.min(8, Math.max(1, Math.min(width, height) / 612));
}

export function pillWidth(text: string, scale = 1): number {
  return Math.max(34, [...text].length * PILL_FONT_SIZE * 0.68 + 16) * scale;
}
