import { describe, expect, it } from 'vitest';
import { carriedPicture, type Affine } from './pictureFrame';

const apply = ([a, b, c, d, e, f]: Affine, [x, y]: [number, number]) => [
  a * x + c * y + e,
  b * x + d * y + f,
];

// Viewport transforms of a 200 × 100 pt page (y up), as the renderer gives them.
const upright = (scale: number): number[] => [scale, 0, 0, -scale, 0, 100 * scale];
const turnedClockwise = (scale: number): number[] => [0, scale, scale, 0, 0, 0];
// Cropped to x 50..150, y 20..100.
const cropped = (scale: number): number[] => [scale, 0, 0, -scale, -50 * scale, 100 * scale];

describe('carriedPicture', () => {
  // Page points: the top-left corner, a point inside, the bottom-right corner.
  const points: [number, number][] = [
    [0, 100],
    [60, 30],
    [200, 0],
  ];

  it.each([
    ['a zoom', upright(1), upright(2)],
    ['a quarter turn at another zoom', upright(1.5), turnedClockwise(0.5)],
    ['a crop', upright(1), cropped(1)],
    ['a turn back', turnedClockwise(1), upright(1)],
  ])('puts every point of the old picture where the page shows it after %s', (_, drawn, shown) => {
    const map = carriedPicture(drawn, shown);
    for (const point of points) {
      const inDrawn = apply(drawn as unknown as Affine, point) as [number, number];
      const [x, y] = apply(map, inDrawn);
      const [wantX, wantY] = apply(shown as unknown as Affine, point);
      expect(x).toBeCloseTo(wantX!);
      expect(y).toBeCloseTo(wantY!);
    }
  });

  it('leaves a picture drawn through the viewport shown as it is', () => {
    expect(carriedPicture(cropped(1.25), cropped(1.25)).map((n) => n + 0)).toEqual([
      1, 0, 0, 1, 0, 0,
    ]);
  });
});
