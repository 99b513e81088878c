import { describe, expect, it } from 'vitest';
import type { Box } from '../markup';
import {
  buildGuides,
  GRID_SIZE,
  snapAngle45,
  snapMove,
  snapResize,
  snapToGrid,
  type SnapOptions,
} from './snapping';

const PAGE = { w: 612, h: 792 };
const on = (zoom: number, gridEnabled = true): SnapOptions => ({
  zoom,
  gridSize: GRID_SIZE,
  gridEnabled,
  disabled: false,
});

describe('snapMove', () => {
  const other: Box = { x: 100, y: 300, w: 50, h: 50 }; // right edge at 150

  it.each([
    // moved box's left edge relative to the other box's right edge, at a zoom
    { name: '7 pt at zoom 1 snaps flush', x: 157, zoom: 1, expectX: 150, guide: true },
    { name: '7.5 pt at zoom 1 is out of reach', x: 157.5, zoom: 1, expectX: 160, guide: false },
    { name: 'reach halves at zoom 2', x: 153.5, zoom: 2, expectX: 150, guide: true },
    { name: 'beyond the halved reach', x: 154, zoom: 2, expectX: 154, guide: false },
  ])('$name', ({ x, zoom, expectX, guide }) => {
    const box = { x, y: 500.3, w: 40, h: 20 };
    const { rect, guides } = snapMove(box, buildGuides([other], PAGE), on(zoom, false));
    expect(rect.x).toBeCloseTo(guide ? expectX : x);
    expect(guides.some((g) => g.axis === 'v')).toBe(guide);
  });

  it('falls back to the grid by the top-left corner within reach', () => {
    const far = buildGuides([], { w: 5000, h: 5000 });
    expect(snapMove({ x: 1003.9, y: 2001, w: 10, h: 10 }, far, on(1)).rect).toMatchObject({
      x: 1000,
      y: 2000,
    });
    // At zoom 4 the reach is 1.75 pt: 3.9 off stays.
    expect(snapMove({ x: 1003.9, y: 2001, w: 10, h: 10 }, far, on(4)).rect).toMatchObject({
      x: 1003.9,
      y: 2000,
    });
  });

  it('takes the nearest value, the left edge on a tie, the earlier markup over a later one and the page', () => {
    // Centre 2 pt from the page centre (306), left edge 1 pt from a box edge.
    const edgeBox: Box = { x: 279, y: 0, w: 10, h: 10 };
    const moved = { x: 280, y: 600, w: 56, h: 10 }; // centre 308, 2 pt off the page's
    const near = snapMove(moved, buildGuides([edgeBox], PAGE), on(1, false));
    expect(near.rect.x).toBe(279);
    expect(near.guides[0]).toMatchObject({ axis: 'v', kind: 'edge', pos: 279 });

    // Two boxes offering a line at the same distance: the earlier one's wins.
    const a: Box = { x: 400, y: 0, w: 10, h: 10 };
    const b: Box = { x: 0, y: 0, w: 404, h: 10 }; // right edge 404
    const tie = snapMove({ x: 402, y: 600, w: 20, h: 10 }, buildGuides([a, b], PAGE), on(1, false));
    expect(tie.rect.x).toBe(400);
  });

  it('moves nothing and shows no guide when disabled', () => {
    const box = { x: 151, y: 299, w: 10, h: 10 };
    const result = snapMove(box, buildGuides([other], PAGE), { ...on(1), disabled: true });
    expect(result).toEqual({ rect: box, guides: [] });
  });
});

describe('snapResize', () => {
  const ref: Box = { x: 400, y: 400, w: 100, h: 60 };

  it('matches another box width with a size guide at the new edge', () => {
    const box = { x: 100, y: 100, w: 97, h: 37 };
    const { rect, guides } = snapResize(
      box,
      { right: true },
      buildGuides([ref], PAGE),
      on(1, false),
    );
    expect(rect).toEqual({ x: 100, y: 100, w: 100, h: 37 });
    expect(guides).toEqual([{ axis: 'v', pos: 200, kind: 'size', matchRef: ref }]);
  });

  it('keeps the opposite edge when the left or top edge snaps', () => {
    const box = { x: 403, y: 455, w: 40, h: 40 }; // left 3 pt from ref's left edge
    const { rect } = snapResize(box, { left: true, top: true }, buildGuides([ref], PAGE), on(1));
    expect(rect.x).toBe(400);
    expect(rect.x + rect.w).toBe(443);
    expect(rect.y).toBe(460); // top onto ref's bottom edge
    expect(rect.y + rect.h).toBe(495);
  });

  it('pulls an edge to the grid when nothing else is in reach', () => {
    const box = { x: 1001, y: 1001, w: 102.5, h: 10 };
    const { rect, guides } = snapResize(
      box,
      { right: true },
      buildGuides([], { w: 4000, h: 4000 }),
      on(1),
    );
    expect(rect.x + rect.w).toBe(1104);
    expect(guides).toEqual([]);
  });
});

describe('snapToGrid', () => {
  it.each([
    [12, 16],
    [11.9, 8],
    [3, null],
  ])('%f → %s', (value, expected) => {
    expect(snapToGrid(value, 8, expected === null ? 2 : 4)).toBe(expected);
  });
});

describe('snapAngle45', () => {
  const at = (degrees: number, length = 100): [number, number] => [
    length * Math.cos((degrees * Math.PI) / 180),
    length * Math.sin((degrees * Math.PI) / 180),
  ];

  it.each([
    { name: '30° off goes to 45°', from: 30, to: 45 },
    { name: '10° off goes flat', from: 10, to: 0 },
    { name: '-100° goes straight up', from: -100, to: -90 },
  ])('$name, keeping the length', ({ from, to }) => {
    const [x, y] = snapAngle45(0, 0, ...at(from));
    const [ex, ey] = at(to);
    expect(x).toBeCloseTo(ex);
    expect(y).toBeCloseTo(ey);
  });

  it('leaves a point under 1 pt away alone', () => {
    expect(snapAngle45(5, 5, 5.5, 5.3)).toEqual([5.5, 5.3]);
  });
});
