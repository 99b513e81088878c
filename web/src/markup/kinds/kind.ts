// What every markup kind knows about its records. The drawing and editing
// code of the canvas and the PDF writers add their operations here.

import { offsetPoints, pointsBounds } from '../points';
import type { Annot, Box } from '../types';

export interface MarkupKind<A extends Annot = Annot> {
  /** The box the markup covers. */
  bounds(annot: A): Box;
  /** A moved copy, or the record itself for markups that stay where they are. */
  offset(annot: A, dx: number, dy: number): A;
}

type BoxRecord = Annot & Box;

/** A markup stored as its own box that moves with x and y. */
export function boxKind<A extends BoxRecord>(): MarkupKind<A> {
  return {
    bounds: ({ x, y, w, h }) => ({ x, y, w, h }),
    offset: (annot, dx, dy) => ({ ...annot, x: annot.x + dx, y: annot.y + dy }),
  };
}

/** A markup that stays on the page text it belongs to: dragging leaves it in place. */
export function pinnedOffset<A extends Annot>(annot: A): A {
  return annot;
}

type TwoPointRecord = Annot & { x1: number; y1: number; x2: number; y2: number };

export function twoPointBounds({ x1, y1, x2, y2 }: TwoPointRecord): Box {
  return pointsBounds([x1, y1, x2, y2]);
}

export function offsetTwoPoints<A extends TwoPointRecord>(annot: A, dx: number, dy: number): A {
  return {
    ...annot,
    x1: annot.x1 + dx,
    y1: annot.y1 + dy,
    x2: annot.x2 + dx,
    y2: annot.y2 + dy,
  };
}

type PointsRecord = Annot & { points: number[] };

/** A markup made of a point list, all of whose points move. */
export function pointsKind<A extends PointsRecord>(): MarkupKind<A> {
  return {
    bounds: (annot) => pointsBounds(annot.points),
    offset: (annot, dx, dy) => ({ ...annot, points: offsetPoints(annot.points, dx, dy) }),
  };
}
