// What a drawing tool makes of a press, the moves that follow and the
// release: pure functions over a draft, in page points. Each drawing tool
// gives its own DraftShape; the runtime feeds it pointer points and carries
// out what its release returns.

import {
  CREATING_RESIZE,
  editingOf,
  newAnnotId,
  type Annot,
  type Box,
  type DragMode,
  type Edges,
  type MarkupBase,
  type NewStyle,
} from '../../markup';
import { snapAngle45 } from '../snapping';

export interface Point {
  x: number;
  y: number;
}

export interface Draft {
  annot: Annot;
  /** The markup as the press made it: what the kind's own reshape works from. */
  pressed: Annot;
  /** The press point, on the grid when the tool snaps: a box spans from it, so a snapped box is whole cells. */
  anchor: Point;
  /** Free-hand points of a labelled arrow after its start. */
  free: number[];
  /** The tool's own moves and release. */
  shape: DraftShape;
}

export interface MoveInput {
  /** The pointer, grid-snapped as the tool allows. */
  q: Point;
  /** The pointer point off the grid. */
  raw: Point;
  shift: boolean;
  cornerMode: boolean;
  /** Pulls a box's moving edges onto guides. */
  snapBox?: (box: Box, edges: Edges) => Box;
}

export type AfterCommit = 'textEditor' | 'labelEditor' | 'endPreset' | null;

export type Release =
  /** Nothing is added. */
  | { kind: 'drop' }
  /** A labelled arrow released without a drag: its corners are clicked next. */
  | { kind: 'corners'; draft: Draft }
  | { kind: 'add'; annot: Annot; then: AfterCommit; showBox: boolean };

export interface DraftShape {
  /** The press point keeps its place off the grid. */
  unsnapped?: boolean;
  start: (p: Point, style: NewStyle, s: number, base: MarkupBase) => Annot;
  move: (draft: Draft, input: MoveInput) => Draft;
  /** Click defaults, the size floor and what opens after. */
  release: (draft: Draft, s: number) => Release;
}

/** The draft a press at p starts with the shape. */
export function startShape(
  shape: DraftShape,
  page: number,
  p: Point,
  style: NewStyle,
  s: number,
): Draft {
  const base = { id: newAnnotId(), page, color: style.color, opacity: style.opacity };
  const annot = shape.start(p, style, s, base);
  return { annot, pressed: annot, anchor: p, free: [], shape };
}

export const moveDraft = (draft: Draft, input: MoveInput): Draft => draft.shape.move(draft, input);

export const finishDraft = (draft: Draft, s: number): Release => draft.shape.release(draft, s);

/** The markup is added as drawn unless under the size floor. */
export function addUnlessSmall(annot: Annot, small: boolean, then: AfterCommit = null): Release {
  return small ? { kind: 'drop' } : { kind: 'add', annot, then, showBox: true };
}

/**
 * A move that drags the handle `mode` of the markup as the press made it,
 * through its kind's own reshape, as editing drags it; a box is resized as a
 * new box is (either way from the anchor, squared with Shift), and not
 * pulled onto guides while it is still tiny.
 */
export function reshapeMove(mode: DragMode): DraftShape['move'] {
  return (draft, { q, shift, snapBox }) => {
    const editing = editingOf(draft.pressed);
    if (!editing?.reshape) return draft;
    const annot = editing.reshape(draft.pressed, mode, {
      dx: q.x - draft.anchor.x,
      dy: q.y - draft.anchor.y,
      x: q.x,
      y: q.y,
      shift,
      rule: CREATING_RESIZE,
      snapResize: (box, edges) => (snapBox && (box.w > 2 || box.h > 2) ? snapBox(box, edges) : box),
      snapAngle: snapAngle45,
    });
    return { ...draft, annot };
  };
}

/** A box markup's move: its far corner follows the pointer. */
export const moveBox = reshapeMove({ kind: 'resize', grip: 'se' });

/** The text style of the store, at the page's size. */
export function textStyleOf(style: NewStyle, s: number) {
  return {
    color: style.textColor,
    fontSize: style.fontSize * s,
    fontFamily: style.fontFamily,
    bold: style.bold,
    italic: style.italic,
  };
}

/** A site preset's colour, or the store's. */
export const presetColor = (style: NewStyle) => style.presetDraft?.color ?? style.color;
