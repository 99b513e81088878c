import { describe, expect, it } from 'vitest';
import fixtures from './printedBoxes.fixture.json';
import { findPrintedBoxes, smallestBoxAt, type OperatorList } from './printedBoxes';

// Operator lists as the pinned renderer gives them: a path is one typed array
// of element codes and numbers inside a list, its bounding box a typed array.
function pathOp(data: number[], bbox: number[]): unknown[] {
  return [20, [Float32Array.from(data)], Float32Array.from(bbox)];
}
const rectOp = (x: number, y: number, w: number, h: number) =>
  pathOp([0, x, y, 1, x + w, y, 1, x + w, y + h, 1, x, y + h, 4], [x, y, x + w, y + h]);

function ops(...entries: [number, unknown][]): OperatorList {
  return { fnArray: entries.map((e) => e[0]), argsArray: entries.map((e) => e[1]) };
}
const path = (op: unknown[]): [number, unknown] => [91, op];

/** An unrotated page of the given size: y flips. */
function viewport(w = 612, h = 792, rotated = false) {
  return {
    width: rotated ? h : w,
    height: rotated ? w : h,
    convertToViewportPoint: (x: number, y: number) => (rotated ? [y, x] : [x, h - y]),
  };
}

describe('findPrintedBoxes', () => {
  it('reads the boxes of real Ghostscript pages', () => {
    const form = fixtures['gsform.pdf'];
    const boxes = findPrintedBoxes(form, viewport());
    // Two input boxes, two checkbox squares (one via rectstroke, one a closed
    // path) and a scaled box; the rounded box and the 560 pt band are not boxes.
    expect(boxes).toEqual(
      [
        { x: 120, y: 80, w: 200, h: 20 },
        { x: 120, y: 120, w: 300, h: 20 },
        { x: 140, y: 164, w: 12, h: 12 },
        { x: 200, y: 164, w: 12, h: 12 },
        { x: 100, y: 372, w: 100, h: 20 },
      ].map((b): unknown => expect.objectContaining(roundTo(b))),
    );
    const grid = findPrintedBoxes(fixtures['gsgrid.pdf'], viewport());
    expect(grid).toHaveLength(40);
    expect(grid[0]).toMatchObject(roundTo({ x: 60, y: 218, w: 110, h: 24 }));
  });

  it.each([
    ['a 200 × 20 input box', rectOp(100, 500, 200, 20), [{ x: 100, y: 272, w: 200, h: 20 }]],
    ['a 12 × 12 checkbox', rectOp(50, 50, 12, 12), [{ x: 50, y: 730, w: 12, h: 12 }]],
    ['a 30 × 10 input', rectOp(50, 50, 30, 10), [{ x: 50, y: 732, w: 30, h: 10 }]],
    ['a 28 × 28 square once', rectOp(50, 50, 28, 28), [{ x: 50, y: 714, w: 28, h: 28 }]],
    ['no 12 × 20 box', rectOp(50, 50, 12, 20), []],
    ['no 560 × 20 box', rectOp(20, 50, 560, 20), []],
    ['no curved box', pathOp([0, 0, 0, 2, 1, 1, 2, 2, 3, 3, 1, 50, 0, 4], [0, 0, 50, 20]), []],
    ['no open path', pathOp([0, 0, 0, 1, 50, 0, 1, 50, 20, 1, 0, 20], [0, 0, 50, 20]), []],
    [
      'no path of two rectangles',
      pathOp(
        [0, 0, 0, 1, 50, 0, 1, 50, 20, 1, 0, 20, 4, 0, 60, 0, 1, 90, 0, 1, 90, 20, 1, 60, 20, 4],
        [0, 0, 90, 20],
      ),
      [],
    ],
    [
      'a box reaching 2 pt past the edge',
      rectOp(414, 50, 200, 20),
      [{ x: 414, y: 722, w: 200, h: 20 }],
    ],
    ['no box reaching 3 pt past the edge', rectOp(415, 50, 200, 20), []],
    ['no path without a bounding box', [20, [Float32Array.from([0, 0, 0, 4])], null], []],
  ])('finds %s', (_, op, expected) => {
    expect(findPrintedBoxes(ops(path(op)), viewport())).toEqual(expected);
  });

  it('maps through the page rotation', () => {
    expect(
      findPrintedBoxes(ops(path(rectOp(100, 500, 200, 20))), viewport(612, 792, true)),
    ).toEqual([]);
  });

  it('keeps one of near duplicates and sorts by y, then x', () => {
    const list = ops(
      path(rectOp(300, 672, 40, 20)),
      path(rectOp(300, 672, 40, 20)),
      path(rectOp(301.5, 672, 40, 20)),
      path(rectOp(50, 672, 40, 20)),
      path(rectOp(400, 672.1, 40, 20)),
    );
    expect(findPrintedBoxes(list, viewport()).map((b) => [b.x, Math.round(b.y * 10) / 10])).toEqual(
      [
        [400, 99.9],
        [50, 100],
        [300, 100],
      ],
    );
  });

  it('follows save, transform and restore', () => {
    const list = ops(
      [10, null],
      [12, [2, 0, 0, 2, 0, 0]],
      path(rectOp(50, 50, 20, 10)),
      [11, null],
      path(rectOp(50, 50, 40, 10)),
      [11, null],
      path(rectOp(50, 100, 40, 10)),
    );
    expect(findPrintedBoxes(list, viewport())).toEqual([
      { x: 100, y: 672, w: 40, h: 20 },
      { x: 50, y: 682, w: 40, h: 10 },
      { x: 50, y: 732, w: 40, h: 10 },
    ]);
  });
});

describe('smallestBoxAt', () => {
  const inner = { x: 100, y: 100, w: 200, h: 20 };
  const outer = { x: 50, y: 50, w: 400, h: 100 };
  it.each([
    [150, 110, inner],
    [100, 100, inner],
    [60, 60, outer],
    [10, 10, null],
  ])('at (%d, %d)', (x, y, expected) => {
    expect(smallestBoxAt([outer, inner], x, y)).toEqual(expected);
  });
});

function roundTo(b: { x: number; y: number; w: number; h: number }) {
  return Object.fromEntries(Object.entries(b).map(([k, v]) => [k, expect.closeTo(v, 2)]));
}
