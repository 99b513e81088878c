// The labelled arrow: dragged free-hand (straight with Shift), or from a
// click into corner mode, where each click adds a corner and a
// double-click, the ✓ or Enter ends it.

import {
  annotBounds,
  simplifyPoints,
  smoothPoints,
  type Annot,
  type LArrowAnnot,
} from '../../markup';
import { snapAngle45 } from '../snapping';
import { presetColor, type Draft, type DraftShape } from './drafts';
import { dropOnEscape, drawingTool, startDrawing } from './drawing';
import type { ToolRun } from './tool';

function withoutVia(annot: LArrowAnnot): LArrowAnnot {
  const copy = { ...annot };
  delete copy.via;
  return copy;
}

const LARROW: DraftShape = {
  start: (p, style, s, base) => {
    const preset = style.presetDraft;
    return {
      ...base,
      type: 'larrow',
      color: presetColor(style),
      x1: p.x,
      y1: p.y,
      x2: p.x,
      y2: p.y,
      label: preset?.label ?? '',
      strokeWidth: Math.max(style.strokeWidth, 3.5) * s,
      ...(preset?.dashed ? { dashed: true } : {}),
      head: preset ? preset.head : true,
    };
  },
  move: (draft, { q, shift, cornerMode }) => {
    const annot = draft.annot;
    if (annot.type !== 'larrow') return draft;
    if (cornerMode) {
      const via = annot.via ?? [];
      const fx = via.length >= 2 ? via[via.length - 2]! : annot.x1;
      const fy = via.length >= 2 ? via[via.length - 1]! : annot.y1;
      const [x2, y2] = shift ? snapAngle45(fx, fy, q.x, q.y) : [q.x, q.y];
      return { ...draft, annot: { ...annot, x2, y2 } };
    }
    if (shift) {
      const [x2, y2] = snapAngle45(annot.x1, annot.y1, q.x, q.y);
      return { ...draft, free: [], annot: { ...withoutVia(annot), x2, y2 } };
    }
    const free = [...draft.free, q.x, q.y];
    const path = simplifyPoints(smoothPoints([annot.x1, annot.y1, ...free]), 4);
    const via = path.length > 4 ? path.slice(2, -2) : undefined;
    const annotNext = { ...withoutVia(annot), ...(via ? { via } : {}), x2: q.x, y2: q.y };
    return { ...draft, free, annot: annotNext };
  },
  release: (draft) => {
    const annot = draft.annot;
    const b = annotBounds(annot);
    if (annot.type === 'larrow' && b.w < 2 && b.h < 2) {
      return { kind: 'corners', draft: { ...draft, annot: { ...annot, sharp: true } } };
    }
    const then = annot.type === 'larrow' && !annot.label ? 'labelEditor' : null;
    return { kind: 'add', annot, then, showBox: true };
  },
};

/** A corner-mode press: the current end becomes a corner. */
export function addCorner(draft: Draft): Draft {
  const annot = draft.annot;
  if (annot.type !== 'larrow') return draft;
  return { ...draft, annot: { ...annot, via: [...(annot.via ?? []), annot.x2, annot.y2] } };
}

/** The arrow that corner mode ends with, or null when it is no more than a click. */
export function finishCorners(draft: Draft | null): Annot | null {
  const annot = draft?.annot;
  if (annot?.type !== 'larrow') return null;
  const via = [...(annot.via ?? [])];
  let [x2, y2] = [annot.x2, annot.y2];
  if (via.length >= 2) {
    y2 = via.pop()!;
    x2 = via.pop()!;
  }
  while (via.length >= 2 && Math.hypot(via[via.length - 2]! - x2, via[via.length - 1]! - y2) <= 2) {
    via.length -= 2;
  }
  if (via.length === 0 && Math.hypot(x2 - annot.x1, y2 - annot.y1) <= 4) return null;
  return { ...withoutVia(annot), ...(via.length > 0 ? { via } : {}), x2, y2 };
}

function endCornerMode(run: ToolRun): void {
  if (!run.cornerMode()) return;
  const arrow = finishCorners(run.draft());
  run.clearDraft();
  if (arrow) run.commit(arrow, arrow.type === 'larrow' && !arrow.label ? 'labelEditor' : null);
}

export const labelledArrowTool = drawingTool(LARROW, {
  press: (run, at) => {
    const draft = run.draft();
    if (run.cornerMode() && draft) run.setDraft(addCorner(draft));
    else startDrawing(run, LARROW, at);
  },
  key: (run, event) => {
    if (event.key !== 'Enter' || !run.cornerMode()) {
      dropOnEscape(run, event);
      return;
    }
    event.preventDefault();
    endCornerMode(run);
  },
  doubleClick: endCornerMode,
});
