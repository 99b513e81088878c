import { describe, expect, it } from 'vitest';
import { rgbToHex, sampleTextColors, type PageCanvas } from './colors';

type Rgb = [number, number, number];

/** A canvas of `width` × `height` pixels shown `clientWidth` CSS pixels wide, coloured by `paint`. */
function canvasOf(
  width: number,
  height: number,
  clientWidth: number,
  paint: (x: number, y: number) => Rgb,
): PageCanvas {
  return {
    width,
    height,
    clientWidth,
    getContext: () => ({
      getImageData: (sx: number, sy: number, sw: number, sh: number) => {
        const data = new Uint8ClampedArray(4 * sw * sh);
        for (let y = 0; y < sh; y++) {
          for (let x = 0; x < sw; x++) {
            const [r, g, b] = paint(sx + x, sy + y);
            data.set([r, g, b, 255], 4 * (y * sw + x));
          }
        }
        return { data, width: sw, height: sh, colorSpace: 'srgb' };
      },
    }),
  };
}

/** Ink in a stripe of the box (page points at scale 1 shown at `k` canvas pixels a point), the rest `paper`. */
const page = (paper: Rgb, ink: Rgb, k = 1) =>
  canvasOf(612 * k, 792 * k, 612, (x, y) =>
    x >= 100 * k && x < 200 * k && y >= 104 * k && y < 110 * k ? ink : paper,
  );

const BOX = { x: 100, y: 100, w: 100, h: 14 };

describe('sampleTextColors', () => {
  it.each([
    [
      'black text on a white page',
      page([255, 255, 255], [0, 0, 0]),
      { bg: '#ffffff', color: '#000000' },
    ],
    [
      'on a canvas of two pixels a point',
      page([255, 255, 255], [20, 40, 160], 2),
      { bg: '#ffffff', color: '#1428a0' },
    ],
    ['coloured paper', page([250, 240, 200], [120, 10, 10]), { bg: '#faf0c8', color: '#780a0a' }],
    [
      'ink within 30 of a grey area',
      page([128, 128, 128], [145, 145, 145]),
      { bg: '#808080', color: '#111827' },
    ],
  ])('%s', (_, canvas, expected) => {
    expect(sampleTextColors(canvas, BOX, 1)).toEqual(expected);
  });

  it('takes the median round the box, so a neighbour’s ink does not colour the background', () => {
    // A dark rule runs right under the box's left third: 3 of the 20 samples fall on it.
    const ruled = canvasOf(612, 792, 612, (x, y) =>
      y >= 115 && y < 118 && x < 135
        ? [0, 0, 0]
        : x >= 100 && x < 200 && y >= 104 && y < 110
          ? [0, 0, 0]
          : [255, 255, 255],
    );
    expect(sampleTextColors(ruled, BOX, 1).bg).toBe('#ffffff');
  });

  it('falls back to white and the default ink without a context, an empty canvas or a failing read', () => {
    const fallback = { bg: '#ffffff', color: '#111827' };
    expect(
      sampleTextColors({ width: 10, height: 10, clientWidth: 10, getContext: () => null }, BOX, 1),
    ).toEqual(fallback);
    expect(
      sampleTextColors(
        canvasOf(0, 0, 0, () => [0, 0, 0]),
        BOX,
        1,
      ),
    ).toEqual(fallback);
    const failing: PageCanvas = {
      width: 612,
      height: 792,
      clientWidth: 612,
      getContext: () => ({
        getImageData: () => {
          throw new Error('The canvas has been tainted');
        },
      }),
    };
    expect(sampleTextColors(failing, BOX, 1)).toEqual(fallback);
  });
});

describe('rgbToHex', () => {
  it('rounds and clamps each channel to two lower-case digits', () => {
    expect(rgbToHex(254.6, 9.4, 171)).toBe('#ff09ab');
    expect(rgbToHex(-3, 300, 0)).toBe('#00ff00');
  });
});
