// The colours of a piece of page text, read off the rendered page: the
// background round the box and the ink inside it, so that the patch that
// replaces the text matches the page.

import type { Box } from '../../markup';

export interface TextColors {
  bg: string;
  color: string;
}

export const DEFAULT_TEXT_COLORS: TextColors = { bg: '#ffffff', color: '#111827' };

/** The parts of the page's canvas read here. */
export interface PageCanvas {
  width: number;
  height: number;
  /** Its displayed width in CSS pixels. */
  clientWidth: number;
  getContext(kind: '2d'): Pick<CanvasRenderingContext2D, 'getImageData'> | null;
}

const hex2 = (v: number) =>
  Math.min(255, Math.max(0, Math.round(v)))
    .toString(16)
    .padStart(2, '0');

export function rgbToHex(r: number, g: number, b: number): string {
  return `#${hex2(r)}${hex2(g)}${hex2(b)}`;
}

type Rgb = [number, number, number];

/** Ink closer to the background than this (squared RGB distance) counts as none. */
const MIN_INK_DISTANCE2 = 900;

/** The colours round and inside a box of page points on a canvas drawn at `scale` CSS pixels a point. */
export function sampleTextColors(canvas: PageCanvas, box: Box, scale: number): TextColors {
  try {
    const ctx = canvas.getContext('2d');
    const { width, height } = canvas;
    if (!ctx || width < 1 || height < 1) return DEFAULT_TEXT_COLORS;
    const k = width / Math.max(1, canvas.clientWidth || width);
    const px = (p: number) => p * scale * k;
    const cx = (v: number) => Math.min(width - 1, Math.max(0, v));
    const cy = (v: number) => Math.min(height - 1, Math.max(0, v));
    const left = cx(px(box.x));
    const right = cx(px(box.x + box.w));
    const top = cy(px(box.y));
    const bottom = cy(px(box.y + box.h));
    const d = Math.max(2, px(2));

    const points: [number, number][] = [];
    for (let i = 0; i <= 8; i++) {
      const x = left + ((right - left) * i) / 8;
      points.push([x, top - d], [x, bottom + d]);
    }
    const middle = (top + bottom) / 2;
    points.push([left - d, middle], [right + d, middle]);
    const samples = points.map(([x, y]): Rgb => {
      const [r = 255, g = 255, b = 255] = ctx.getImageData(
        Math.floor(cx(x)),
        Math.floor(cy(y)),
        1,
        1,
      ).data;
      return [r, g, b];
    });
    const bg = [0, 1, 2].map((c) => samples.map((s) => s[c]!).sort((a, b) => a - b)[10]!) as Rgb;

    const x0 = Math.floor(left);
    const y0 = Math.floor(top);
    const w = Math.max(1, Math.ceil(right - left));
    const h = Math.max(1, Math.ceil(bottom - top));
    const data = ctx.getImageData(x0, y0, w, h).data;
    const count = w * h;
    const step = Math.max(4, 4 * Math.floor(count / 2000));
    let ink: Rgb | null = null;
    let farthest = MIN_INK_DISTANCE2;
    for (let i = 0; i < count; i += step) {
      const r = data[4 * i]!;
      const g = data[4 * i + 1]!;
      const b = data[4 * i + 2]!;
      const d2 = (r - bg[0]) ** 2 + (g - bg[1]) ** 2 + (b - bg[2]) ** 2;
      if (d2 > farthest) {
        farthest = d2;
        ink = [r, g, b];
      }
    }
    return { bg: rgbToHex(...bg), color: ink ? rgbToHex(...ink) : DEFAULT_TEXT_COLORS.color };
  } catch {
    return DEFAULT_TEXT_COLORS;
  }
}
