import { describe, expect, it } from 'vitest';
import {
  ANNOT_TYPES,
  CREATING_RESIZE,
  editingOf,
  type Annot,
  type DragMode,
  type Edges,
  type Gesture,
} from '../index';
import type {
  CraneAnnot,
  FormFieldAnnot,
  LArrowAnnot,
  LeaderAnnot,
  LineAnnot,
  ShapeAnnot,
} from '../types';

const base = { id: 'a-1', page: 1, color: '#e5484d', opacity: 1 };
const rect: ShapeAnnot = { ...base, type: 'rect', x: 100, y: 100, w: 60, h: 30, strokeWidth: 2 };

/** A drag by (dx, dy) from the press; no snapping unless a pull is given. */
function gesture(dx: number, dy: number, fields: Partial<Gesture> = {}): Gesture {
  return {
    dx,
    dy,
    x: dx,
    y: dy,
    shift: false,
    snapResize: (box) => box,
    snapAngle: (_x0, _y0, x, y) => [x, y],
    ...fields,
  };
}

const reshape = <A extends Annot>(annot: A, mode: DragMode, g: Gesture): A =>
  editingOf(annot)!.reshape!(annot, mode, g) as A;

describe('resizing by a corner', () => {
  it.each([
    { corner: 'se', dx: 20, dy: 10, box: { x: 100, y: 100, w: 80, h: 40 } },
    { corner: 'nw', dx: -10, dy: -5, box: { x: 90, y: 95, w: 70, h: 35 } },
    // Past the right edge: 8 pt wide, its left edge where the pointer went.
    { corner: 'nw', dx: 100, dy: 0, box: { x: 200, y: 100, w: 8, h: 30 } },
    { corner: 'sw', dx: 0, dy: -40, box: { x: 100, y: 100, w: 60, h: 8 } },
  ] as const)('$corner by ($dx, $dy)', ({ corner, dx, dy, box }) => {
    expect(reshape(rect, { kind: 'resize', grip: corner }, gesture(dx, dy))).toMatchObject(box);
  });

  it('keeps the proportions and the opposite corner with Shift, and then does not snap', () => {
    const pulled = gesture(-30, -2, {
      shift: true,
      snapResize: () => ({ x: 0, y: 0, w: 1, h: 1 }),
    });
    const out = reshape(rect, { kind: 'resize', grip: 'nw' }, pulled);
    expect(out.w / out.h).toBeCloseTo(2);
    expect(out.w).toBeCloseTo(90);
    expect(out.x + out.w).toBeCloseTo(160);
    expect(out.y + out.h).toBeCloseTo(130);
  });

  it('snaps only the edges that follow the corner', () => {
    let edges: unknown;
    reshape(
      rect,
      { kind: 'resize', grip: 'ne' },
      gesture(5, 5, {
        snapResize: (box, moving) => {
          edges = moving;
          return box;
        },
      }),
    );
    expect(edges).toEqual({ left: false, right: true, top: true, bottom: false });
  });
});

describe('resizing a new box from its press point', () => {
  const pressed: ShapeAnnot = { ...rect, w: 0, h: 0 };
  it.each([
    // Either way from the press, with no floor: the tool's own applies at the release.
    { dx: 30, dy: 2, shift: false, box: { x: 100, y: 100, w: 30, h: 2 }, moving: 'right bottom' },
    { dx: -30, dy: -20, shift: false, box: { x: 70, y: 80, w: 30, h: 20 }, moving: 'left top' },
    // Shift squares by the longer side, away from the press.
    { dx: -40, dy: 30, shift: true, box: { x: 60, y: 100, w: 40, h: 40 }, moving: null },
    { dx: 10, dy: -25, shift: true, box: { x: 100, y: 75, w: 25, h: 25 }, moving: null },
  ])('by ($dx, $dy), Shift $shift', ({ dx, dy, shift, box, moving }) => {
    const pulled: Edges[] = [];
    const g = gesture(dx, dy, {
      shift,
      rule: CREATING_RESIZE,
      snapResize: (b, edges) => {
        pulled.push(edges);
        return b;
      },
    });
    expect(reshape(pressed, { kind: 'resize', grip: 'se' }, g)).toMatchObject(box);
    // The edges pulled onto guides are those at the pointer, on whichever side it went.
    const named = pulled.map((edges) =>
      Object.entries(edges)
        .flatMap(([edge, on]) => (on ? [edge] : []))
        .join(' '),
    );
    expect(named).toEqual(moving ? [moving] : []);
  });
});

describe('resizing a form field by a side', () => {
  const field: FormFieldAnnot = {
    ...base,
    type: 'formfield',
    kind: 'text',
    name: 'name',
    x: 100,
    y: 100,
    w: 60,
    h: 30,
  };

  it('offers the four sides besides the corners', () => {
    const grips = editingOf(field)!
      .handles(field)
      .map(({ x, y, mode }) => (mode.kind === 'resize' ? `${mode.grip}@${x},${y}` : ''));
    expect(grips).toEqual([
      'nw@100,100',
      'n@130,100',
      'ne@160,100',
      'e@160,115',
      'se@160,130',
      's@130,130',
      'sw@100,130',
      'w@100,115',
    ]);
  });

  it.each([
    // The pointer's other axis moves nothing.
    { grip: 'e', dx: 20, dy: 7, box: { x: 100, y: 100, w: 80, h: 30 } },
    { grip: 'n', dx: 9, dy: -10, box: { x: 100, y: 90, w: 60, h: 40 } },
    { grip: 's', dx: 0, dy: -40, box: { x: 100, y: 100, w: 60, h: 8 } },
    { grip: 'w', dx: 100, dy: 0, box: { x: 200, y: 100, w: 8, h: 30 } },
  ] as const)('$grip by ($dx, $dy)', ({ grip, dx, dy, box }) => {
    expect(reshape(field, { kind: 'resize', grip }, gesture(dx, dy))).toMatchObject(box);
  });

  it('snaps only the side that moves, and scales by it with Shift', () => {
    let edges: unknown;
    reshape(
      field,
      { kind: 'resize', grip: 'n' },
      gesture(0, -5, {
        snapResize: (box, moving) => {
          edges = moving;
          return box;
        },
      }),
    );
    expect(edges).toEqual({ left: false, right: false, top: true, bottom: false });
    const out = reshape(field, { kind: 'resize', grip: 'e' }, gesture(30, 0, { shift: true }));
    expect(out).toMatchObject({ x: 100, y: 100, w: 90, h: 45 });
  });
});

describe('ends, tips, rings and pills', () => {
  const line: LineAnnot = { ...base, type: 'line', x1: 0, y1: 0, x2: 100, y2: 0, strokeWidth: 2 };

  it('moves one end of a line, turned to 45° about the other with Shift', () => {
    expect(reshape(line, { kind: 'endpoint', which: 1 }, gesture(5, 7))).toMatchObject({
      x1: 5,
      y1: 7,
      x2: 100,
    });
    let about: number[] = [];
    reshape(
      line,
      { kind: 'endpoint', which: 2 },
      gesture(0, 30, {
        shift: true,
        snapAngle: (x0, y0, x, y) => {
          about = [x0, y0, x, y];
          return [x, y];
        },
      }),
    );
    expect(about).toEqual([0, 0, 100, 30]);
  });

  it('moves a leader tip without touching its box, and a labelled arrow pill from no offset', () => {
    const leader: LeaderAnnot = {
      ...base,
      type: 'leader',
      ...{ x: 10, y: 10, w: 80, h: 30, tipX: 200, tipY: 200 },
      text: '',
      fontSize: 12,
      strokeWidth: 2,
    };
    expect(reshape(leader, { kind: 'endpoint', which: 1 }, gesture(-5, 3))).toMatchObject({
      x: 10,
      tipX: 195,
      tipY: 203,
    });
    const larrow: LArrowAnnot = {
      ...base,
      type: 'larrow',
      ...{ x1: 0, y1: 0, x2: 100, y2: 0, via: [50, 50] },
      label: 'A',
      strokeWidth: 2,
      head: true,
    };
    expect(reshape(larrow, { kind: 'label' }, gesture(4, -6))).toMatchObject({
      labelDx: 4,
      labelDy: -6,
      via: [50, 50],
    });
  });

  it.each([
    { which: 1, to: [100, 0], r1: 55, r2: 60 }, // inner stops 5 pt inside the outer
    { which: 1, to: [2, 0], r1: 15, r2: 60 }, // never under 15 pt
    { which: 2, to: [10, 0], r1: 40, r2: 45 }, // outer stays 5 pt outside the inner
    { which: 2, to: [0, 80], r1: 40, r2: 80 },
  ] as const)('crane ring $which dragged to $to', ({ which, to, r1, r2 }) => {
    const crane: CraneAnnot = {
      ...base,
      type: 'crane',
      cx: 0,
      cy: 0,
      r1: 40,
      r2: 60,
      strokeWidth: 2,
    };
    const out = reshape(crane, { kind: 'ring', which }, gesture(0, 0, { x: to[0], y: to[1] }));
    expect([out.r1, out.r2]).toEqual([r1, r2]);
  });
});

describe('every kind declares its editing', () => {
  it('keeps text markups and edit-text boxes in place, and gives the two-point kinds no frame', () => {
    const noFrame = ANNOT_TYPES.filter((type) => !editingOf({ ...base, type } as Annot)!.frame);
    const fixed = ANNOT_TYPES.filter((type) => !editingOf({ ...base, type } as Annot)!.movable);
    expect(noFrame.sort()).toEqual(['arrow', 'larrow', 'line']);
    expect(fixed.sort()).toEqual(['highlight', 'strikeout', 'textedit', 'underline']);
  });
});
