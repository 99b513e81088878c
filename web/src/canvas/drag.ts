// One drag of a markup, its handle or its label pill: the record at each
// pointer move, computed from the record at the press and the whole
// displacement since, so rounding never accumulates.

import {
  annotBounds,
  editingOf,
  offsetAnnot,
  type Annot,
  type DragMode,
  type Gesture,
} from '../markup';
import {
  snapAngle45,
  snapMove,
  snapResize,
  type SnapCandidates,
  type SnapGuide,
  type SnapOptions,
} from './snapping';

export interface MarkupDrag {
  id: string;
  mode: DragMode;
  startX: number;
  startY: number;
  orig: Annot;
  moved: boolean;
  /** Alt was held at some move: a batch stamp then moves on its own. */
  alt: boolean;
}

/** Moves smaller than this, before the first real one, are a click's jitter. */
export const DRAG_START_PT = 0.5;

export interface DragContext {
  /** What a drag snaps to: the lines and sizes of the page's other markups and of the page itself. */
  targets: SnapCandidates;
  snap: SnapOptions;
  shift: boolean;
}

export interface DragStep {
  annot: Annot;
  guides: SnapGuide[];
  /** A move's displacement of the whole markup, snapped: what a transform shows. */
  offset?: { dx: number; dy: number };
}

export function dragStep(drag: MarkupDrag, x: number, y: number, ctx: DragContext): DragStep {
  const dx = x - drag.startX;
  const dy = y - drag.startY;
  const { orig, mode } = drag;
  if (mode.kind === 'move') {
    const b = annotBounds(orig);
    const { rect, guides } = snapMove({ ...b, x: b.x + dx, y: b.y + dy }, ctx.targets, ctx.snap);
    const offset = { dx: rect.x - b.x, dy: rect.y - b.y };
    return { annot: offsetAnnot(orig, offset.dx, offset.dy), guides, offset };
  }
  const editing = editingOf(orig);
  if (!editing?.reshape) return { annot: orig, guides: [] };
  let guides: SnapGuide[] = [];
  const gesture: Gesture = {
    dx,
    dy,
    x,
    y,
    shift: ctx.shift,
    snapResize: (box, edges) => {
      const snapped = snapResize(box, edges, ctx.targets, ctx.snap);
      guides = snapped.guides;
      return snapped.rect;
    },
    snapAngle: snapAngle45,
  };
  return { annot: editing.reshape(orig, mode, gesture), guides };
}

/**
 * The other stamps of a batch moved with the one dragged, by the offset its
 * drag gave it; detached ones stay. Empty when the offset is negligible.
 */
export function batchFollowers(annots: readonly Annot[], before: Annot, after: Annot): Annot[] {
  const batch = 'batch' in after ? after.batch : undefined;
  if (!batch) return [];
  const a = annotBounds(before);
  const b = annotBounds(after);
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  if (Math.abs(dx) < 0.01 && Math.abs(dy) < 0.01) return [];
  return annots
    .filter((other) => other.id !== after.id && 'batch' in other && other.batch === batch)
    .filter((other) => !('detached' in other && other.detached))
    .map((other) => offsetAnnot(other, dx, dy));
}
