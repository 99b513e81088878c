import { describe, expect, it } from 'vitest';
import type { Annot, ShapeAnnot, TextAnnot } from '../markup';
import { cropBarPosition, cropRect } from './crop';
import { batchFollowers, dragStep, type DragContext, type MarkupDrag } from './drag';
import { buildGuides, GRID_SIZE } from './snapping';

const base = { page: 1, color: '#e5484d', opacity: 1 };
const rect = (id: string, x: number, y: number): ShapeAnnot => ({
  ...base,
  id,
  type: 'rect',
  x,
  y,
  w: 40,
  h: 20,
  strokeWidth: 2,
});

const PAGE = { w: 612, h: 792 };
const context = (fields: Partial<DragContext> = {}): DragContext => ({
  targets: buildGuides([], PAGE),
  snap: { zoom: 1, gridSize: GRID_SIZE, gridEnabled: true, disabled: false },
  shift: false,
  ...fields,
});

const pressAt = (orig: Annot, mode: MarkupDrag['mode'], x: number, y: number): MarkupDrag => ({
  id: orig.id,
  mode,
  startX: x,
  startY: y,
  orig,
  moved: true,
  alt: false,
});

describe('dragStep', () => {
  const moving = rect('a', 101, 203);

  it('moves flush against a neighbour edge and reports the guide', () => {
    const neighbour = { x: 200, y: 400, w: 50, h: 50 };
    // Dragged so its left edge lands 5 pt right of the neighbour's right edge.
    const step = dragStep(
      pressAt(moving, { kind: 'move' }, 110, 210),
      264,
      310.3,
      context({ targets: buildGuides([neighbour], PAGE) }),
    );
    expect(step.annot).toMatchObject({ x: 250 });
    expect(step.guides[0]).toMatchObject({ axis: 'v', pos: 250, kind: 'edge' });
  });

  it('pulls to the grid without a guide, and moves by the exact offset when snapping is off', () => {
    const drag = pressAt(moving, { kind: 'move' }, 110, 210);
    const pulled = dragStep(drag, 131.5, 252.2, context());
    expect(pulled.annot).toMatchObject({ x: 120, y: 248 });
    expect(pulled.guides).toEqual([]);
    const exact = dragStep(
      drag,
      131.5,
      252.2,
      context({ snap: { ...context().snap, disabled: true } }),
    );
    expect(exact.annot).toMatchObject({ x: 122.5, y: 245.2 });
  });

  it('resizes through the kind, from the record at the press', () => {
    const resized = dragStep(
      pressAt(moving, { kind: 'resize', grip: 'se' }, 141, 223),
      151,
      233,
      context({ snap: { ...context().snap, disabled: true } }),
    );
    expect(resized.annot).toMatchObject({ x: 101, y: 203, w: 50, h: 30 });
  });
});

describe('batchFollowers', () => {
  const stamp = (id: string, page: number, fields: Partial<TextAnnot> = {}): TextAnnot => ({
    ...base,
    id,
    page,
    type: 'text',
    x: 10,
    y: 10,
    w: 100,
    h: 20,
    text: 'APPROVED',
    fontSize: 12,
    batch: 'b-1',
    ...fields,
  });
  const list = [
    stamp('s1', 1),
    stamp('s2', 2),
    stamp('s3', 3, { detached: true }),
    stamp('s4', 4, { batch: 'b-2' }),
    rect('r', 10, 10),
  ];

  it('moves the attached stamps of the same batch by the dragged one offset', () => {
    const moved = { ...list[0]!, x: 30, y: 5 } as TextAnnot;
    const followers = batchFollowers([moved, ...list.slice(1)], list[0]!, moved);
    expect(followers.map((a) => [a.id, (a as TextAnnot).x, (a as TextAnnot).y])).toEqual([
      ['s2', 30, 5],
    ]);
  });

  it('moves none for a negligible offset or a markup outside a batch', () => {
    expect(batchFollowers(list, list[0]!, { ...list[0]!, x: 10.005 })).toEqual([]);
    expect(batchFollowers(list, list[4]!, { ...list[4]!, x: 90 })).toEqual([]);
  });
});

describe('crop rectangle', () => {
  it.each([
    { name: '24 pt is dropped', drag: { x1: 10, y1: 10, x2: 34, y2: 100 }, rect: null },
    {
      name: '25 × 25 is kept',
      drag: { x1: 10, y1: 10, x2: 35, y2: 35 },
      rect: { x: 10, y: 10, w: 25, h: 25 },
    },
    // Dragged up-left past the page's corner: clamped to the page.
    {
      name: 'clamped to the page',
      drag: { x1: 600, y1: 700, x2: 0, y2: 0 },
      rect: { x: 0, y: 0, w: 300, h: 400 },
    },
  ])('$name', ({ drag, rect: expected }) => {
    expect(cropRect(drag, 300, 400)).toEqual(expected);
  });

  it('keeps its bar inside the page near the right and bottom edges', () => {
    expect(cropBarPosition({ x: 280, y: 350, w: 20, h: 50 }, 300, 400, 2)).toEqual({
      left: 600 - 240,
      top: 800 - 38,
    });
  });
});
