// The gesture every drawing tool shares: a press starts the tool's draft
// (on the grid unless the tool keeps its point), the moves shape it, the
// release stores it through the tool's own release, and Escape drops it;
// and the tools that draw a markup just as its kind makes one.

import { creationOf, type AnnotType, type Box, type Edges } from '../../markup';
import { pickedMarkup, useAnnotStore } from '../../stores/annotStore';
import {
  addUnlessSmall,
  finishDraft,
  moveDraft,
  reshapeMove,
  startShape,
  type DraftShape,
} from './drafts';
import type { CanvasTool, ToolPointer, ToolRun } from './tool';

/** A press starts a draft of the shape; the selection is dropped. */
export function startDrawing(run: ToolRun, shape: DraftShape, at: ToolPointer): void {
  const store = useAnnotStore.getState();
  if (pickedMarkup(store, run.tabId)) store.setSelected(run.tabId, null);
  const p = shape.unsnapped ? at.raw : run.gridPoint(at.raw, at.alt);
  run.setDraft(startShape(shape, run.pageNumber, p, store, run.unit));
}

function moveDrawing(run: ToolRun, at: ToolPointer): void {
  const draft = run.draft();
  if (!draft) return;
  const q = draft.shape.unsnapped ? at.raw : run.gridPoint(at.raw, at.alt);
  let shown: ReturnType<ToolRun['snapBox']>['guides'] = [];
  const snapBox = (box: Box, edges: Edges) => {
    const result = run.snapBox(box, edges, at.alt);
    shown = result.guides;
    return result.rect;
  };
  run.setDraft(
    moveDraft(draft, { q, raw: at.raw, shift: at.shift, cornerMode: run.cornerMode(), snapBox }),
  );
  run.showGuides(shown);
}

function releaseDrawing(run: ToolRun): void {
  const draft = run.draft();
  if (!draft || run.cornerMode()) return;
  const release = finishDraft(draft, run.unit);
  if (release.kind === 'corners') {
    run.setDraft(release.draft);
    run.setCornerMode(true);
    return;
  }
  run.clearDraft();
  if (release.kind === 'add') run.commit(release.annot, release.then, release.showBox);
}

/** Escape drops what is being drawn. */
export function dropOnEscape(run: ToolRun, event: KeyboardEvent): void {
  if (event.key === 'Escape') run.clearDraft();
}

/** A tool drawing the shape with the shared gesture; `overrides` replace its steps. */
export function drawingTool(shape: DraftShape, overrides: Partial<CanvasTool> = {}): CanvasTool {
  const { press = (run, at) => startDrawing(run, shape, at), ...rest } = overrides;
  return {
    draft: shape,
    move: moveDrawing,
    release: releaseDrawing,
    key: dropOnEscape,
    ...rest,
    // Every press of a drawing tool keeps the pointer to the release.
    press: (run, at, event) => {
      at.hold();
      press(run, at, event);
    },
  };
}

/**
 * A tool drawing markups of the type as their kind makes them: started by
 * the press, reshaped by the drag as the kind's own handle is, and kept
 * unless the kind finds it too small.
 */
export function kindTool(type: AnnotType, overrides: Partial<CanvasTool> = {}): CanvasTool {
  const creation = creationOf(type);
  if (!creation) throw new Error(`markups of type ${type} are not drawn by a tool`);
  return drawingTool(
    {
      start: (p, style, s, base) => creation.start(type, p.x, p.y, style, s, base),
      move: reshapeMove(creation.drag),
      release: (draft) => addUnlessSmall(draft.annot, creation.tooSmall(draft.annot)),
    },
    overrides,
  );
}
