// How a markup answers the pointer on the canvas: what widens its hit area,
// where its selection handles sit and what a drag of a handle or of its label
// pill does to the record. Snapping belongs to the canvas: it hands its pulls
// in with the gesture, so the kinds stay pure geometry.

import type { Annot, Box } from '../types';
import { el, type SvgNode } from './svg';

export type Corner = 'nw' | 'ne' | 'sw' | 'se';
/** Which edges of a box move. */
export interface Edges {
  left: boolean;
  right: boolean;
  top: boolean;
  bottom: boolean;
}
/** A resize handle of a box: a corner, or the middle of a side. */
export type Grip = Corner | 'n' | 'e' | 's' | 'w';

export type DragMode =
  | { kind: 'move' }
  | { kind: 'label' }
  | { kind: 'endpoint'; which: 1 | 2 }
  | { kind: 'ring'; which: 1 | 2 }
  | { kind: 'resize'; grip: Grip };

export interface Handle {
  x: number;
  y: number;
  cursor: string;
  mode: DragMode;
}

/** The smallest width and height a markup can be resized to, in points. */
export const MIN_RESIZE = 8;

/** How a resize treats the box. */
export interface ResizeRule {
  /** The least width and height. */
  floor: number;
  /** The dragged edges may cross the opposite ones: the box then spans the other way. */
  flip: boolean;
  /** What Shift keeps: the box's proportions, or a square. */
  shift: 'proportions' | 'square';
}

/** A markup's box resized by its handles. */
export const EDITING_RESIZE: ResizeRule = { floor: MIN_RESIZE, flip: false, shift: 'proportions' };

/**
 * A new markup's box spanned from the press point: it goes either way from
 * there and squares with Shift; the tool's own floor applies at the release.
 */
export const CREATING_RESIZE: ResizeRule = { floor: 0, flip: true, shift: 'square' };

/** One pointer move of a handle or pill drag, measured from the press. */
export interface Gesture {
  dx: number;
  dy: number;
  /** The pointer as a page point. */
  x: number;
  y: number;
  shift: boolean;
  /** How a resize treats the box; EDITING_RESIZE when absent. */
  rule?: ResizeRule;
  /** Pulls a resized box's moving edges onto the page's guides; the box back when nothing snaps. */
  snapResize: (box: Box, edges: Edges) => Box;
  /** The point turned about (x0, y0) to the nearest 45°. */
  snapAngle: (x0: number, y0: number, x: number, y: number) => [number, number];
}

export interface Editing<A extends Annot> {
  /** An invisible copy under the drawing that widens what a press reaches; null when its own paint is enough. */
  hitArea(annot: A, width: number, u: number): SvgNode | null;
  /** Whether the selection shows the dashed frame of the bounds. */
  frame: boolean;
  /** False for markups that stay on the page text they belong to: they are selected, never dragged. */
  movable: boolean;
  handles(annot: A): Handle[];
  /** The record after a drag of a handle or pill, from the record at the press; absent: only moved. */
  reshape?(orig: A, mode: DragMode, gesture: Gesture): A;
}

const HIT = {
  stroke: 'transparent',
  fill: 'none',
  strokeLinecap: 'round',
  strokeLinejoin: 'round',
};

/** A transparent stroke of the hit width along an outline; `filled` makes the inside hit too. */
export function hitStroke(node: SvgNode, width: number, filled = false): SvgNode {
  return el(node.tag, {
    ...node.attrs,
    ...HIT,
    fill: filled ? 'transparent' : 'none',
    strokeWidth: width,
  });
}

const GRIP_CURSORS: Record<Grip, string> = {
  nw: 'nwse-resize',
  se: 'nwse-resize',
  ne: 'nesw-resize',
  sw: 'nesw-resize',
  n: 'ns-resize',
  s: 'ns-resize',
  e: 'ew-resize',
  w: 'ew-resize',
};

function gripHandle({ x, y, w, h }: Box, grip: Grip): Handle {
  const hx = grip.includes('w') ? x : grip.includes('e') ? x + w : x + w / 2;
  const hy = grip.includes('n') ? y : grip.includes('s') ? y + h : y + h / 2;
  return { x: hx, y: hy, cursor: GRIP_CURSORS[grip], mode: { kind: 'resize', grip } };
}

export const cornerHandles = (box: Box): Handle[] =>
  (['nw', 'ne', 'sw', 'se'] as const).map((grip) => gripHandle(box, grip));

/** Corners and side middles, clockwise from the top left. */
export const eightHandles = (box: Box): Handle[] =>
  (['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'] as const).map((grip) => gripHandle(box, grip));

/** The edges of a box that follow a grip. */
export const gripEdges = (grip: Grip): Edges => ({
  left: grip.includes('w'),
  right: grip.includes('e'),
  top: grip.includes('n'),
  bottom: grip.includes('s'),
});

/** The edges with left and right, or top and bottom, changing places. */
const flipped = (edges: Edges, across: boolean): Edges =>
  across
    ? { ...edges, left: edges.right, right: edges.left }
    : { ...edges, top: edges.bottom, bottom: edges.top };

/**
 * The box dragged by one grip: the opposite edges stay. With Shift it keeps
 * its proportions or is squared, as the rule says, and nothing snaps; the
 * rule's floor keeps the opposite edge too (a west corner dragged past the
 * east one leaves the box at its least width with its left edge at the
 * pointer), unless the rule lets the box flip across it.
 */
export function resizeBox(b: Box, grip: Grip, g: Gesture): Box {
  const rule = g.rule ?? EDITING_RESIZE;
  let edges = gripEdges(grip);
  const across = edges.left || edges.right;
  const along = edges.top || edges.bottom;
  let x = edges.left ? b.x + g.dx : b.x;
  let y = edges.top ? b.y + g.dy : b.y;
  let w = edges.left ? b.w - g.dx : edges.right ? b.w + g.dx : b.w;
  let h = edges.top ? b.h - g.dy : edges.bottom ? b.h + g.dy : b.h;
  if (rule.flip && w < 0) [x, w, edges] = [x + w, -w, flipped(edges, true)];
  if (rule.flip && h < 0) [y, h, edges] = [y + h, -h, flipped(edges, false)];
  if (g.shift && rule.shift === 'square') {
    const side = Math.max(w, h);
    if (edges.left) x += w - side;
    if (edges.top) y += h - side;
    w = h = side;
  } else if (g.shift && b.w > 0 && b.h > 0) {
    const k = across && along ? Math.max(w / b.w, h / b.h) : across ? w / b.w : h / b.h;
    w = b.w * k;
    h = b.h * k;
    x = edges.left ? b.x + b.w - w : b.x;
    y = edges.top ? b.y + b.h - h : b.y;
  } else {
    ({ x, y, w, h } = g.snapResize({ x, y, w, h }, edges));
  }
  if (w < rule.floor) w = rule.floor;
  if (h < rule.floor) h = rule.floor;
  return { x, y, w, h };
}

/** A markup stored as its own box: corner handles resize it, the body moves it. */
export function boxEditing<A extends Annot & Box>(
  hitArea: Editing<A>['hitArea'] = () => null,
): Editing<A> {
  return {
    hitArea,
    frame: true,
    movable: true,
    handles: (annot) => cornerHandles(annot),
    reshape: (orig, mode, g) =>
      mode.kind === 'resize' ? { ...orig, ...resizeBox(orig, mode.grip, g) } : orig,
  };
}

/** A markup moved by its body only: a frame and no handles. */
export function frameOnly<A extends Annot>(
  hitArea: Editing<A>['hitArea'] = () => null,
): Editing<A> {
  return { hitArea, frame: true, movable: true, handles: () => [] };
}

type TwoEnds = Annot & { x1: number; y1: number; x2: number; y2: number };

export function endHandles({ x1, y1, x2, y2 }: TwoEnds): Handle[] {
  return [
    { x: x1, y: y1, cursor: 'crosshair', mode: { kind: 'endpoint', which: 1 } },
    { x: x2, y: y2, cursor: 'crosshair', mode: { kind: 'endpoint', which: 2 } },
  ];
}

/** One end moved by the drag; with Shift turned to 45° steps about the other end. */
export function moveEnd<A extends TwoEnds>(orig: A, which: 1 | 2, g: Gesture): A {
  const [fx, fy, mx, my] =
    which === 1 ? [orig.x2, orig.y2, orig.x1, orig.y1] : [orig.x1, orig.y1, orig.x2, orig.y2];
  let [x, y] = [mx + g.dx, my + g.dy];
  if (g.shift) [x, y] = g.snapAngle(fx, fy, x, y);
  return which === 1 ? { ...orig, x1: x, y1: y } : { ...orig, x2: x, y2: y };
}
