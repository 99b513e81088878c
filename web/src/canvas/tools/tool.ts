// A canvas tool: its cursor, which markups answer the pointer under it, and
// what it does with a press, the moves and the release on a page, a key and
// a double-click. The overlay's runtime (useCanvasTool) feeds it page points
// and gives it the page through a ToolRun. Which layer takes the pointer at
// all is the viewer's route table (viewer/pointerRoutes.ts).

import type { PointerEvent as ReactPointerEvent } from 'react';
import type { Annot, Box, Edges, StyleGroup, TextMarkupAnnot } from '../../markup';
import type { CropDrag } from '../crop';
import type { SnapGuide } from '../snapping';
import type { PagePoint } from '../useMarkupDrag';
import type { AfterCommit, Draft, DraftShape } from './drafts';
import type { FieldSteps } from './fields';

/** One press or move, in page points. */
export interface ToolPointer {
  raw: PagePoint;
  shift: boolean;
  alt: boolean;
  ctrl: boolean;
  /** Keeps the pointer on the layer until the release and the view's own gestures out of it. */
  hold: () => void;
}

/** The crop being dragged, and the one waiting for its bar's answer. */
export interface CropState {
  drag: CropDrag | null;
  pending: Box | null;
  setDrag: (drag: CropDrag | null) => void;
  setPending: (rect: Box | null) => void;
}

/** The page a tool acts on, and what it may show and store there. */
export interface ToolRun {
  readonly tabId: string;
  readonly pageNumber: number;
  readonly pageW: number;
  readonly pageH: number;
  readonly scale: number;
  /** The page factor new markups are sized by. */
  readonly unit: number;
  /** The page's markups as the store holds them now. */
  pageAnnots: () => Annot[];
  draft: () => Draft | null;
  setDraft: (draft: Draft | null) => void;
  /** Drops the draft with its corner mode, snap ring and guides. */
  clearDraft: () => void;
  cornerMode: () => boolean;
  setCornerMode: (on: boolean) => void;
  showMeasureSnap: (p: PagePoint | null) => void;
  showGuides: (guides: SnapGuide[]) => void;
  /** The point on the grid, when grid snap is on and Alt is not held. */
  gridPoint: (p: PagePoint, alt: boolean) => PagePoint;
  /** Pulls a box's moving edges onto the page's guides. */
  snapBox: (box: Box, edges: Edges, alt: boolean) => { rect: Box; guides: SnapGuide[] };
  /** Stores a new markup and opens what follows it. */
  commit: (annot: Annot, then: AfterCommit, showBox?: boolean) => void;
  openTextEditor: (id: string, showBox: boolean) => void;
  crop: CropState;
  /** The Edit text session of the page. */
  editText: {
    press: (event: ReactPointerEvent) => void;
    move: (event: ReactPointerEvent) => void;
    leave: () => void;
  };
}

/**
 * Which markups answer the pointer: every one, picked or erased, the
 * selected one alone, or none (the tool keeps every press on the page).
 */
export type MarkupReach = 'pick' | 'erase' | 'selected' | 'none';

/** A markup of the page's own text the tool makes from a text selection. */
export interface TextMarkupMaking {
  type: TextMarkupAnnot['type'];
  /** Takes the highlight colour, and an area dragged where no text is becomes a region. */
  highlight: boolean;
}

export interface CanvasTool {
  /** Default 'selected'. */
  markups?: MarkupReach;
  cursor?: string;
  /** The draft a drawing tool shapes from the press to the release. */
  draft?: DraftShape;
  textMarkup?: TextMarkupMaking;
  /** The page's text blocks are read and outlined for editing. */
  editsPageText?: boolean;
  /** The panel's style group the markups it draws take. */
  styleGroup?: StyleGroup;
  /** What it does on the form builder's layer; default: fields are picked. */
  fields?: FieldSteps;
  press?: (run: ToolRun, at: ToolPointer, event: ReactPointerEvent) => void;
  move?: (run: ToolRun, at: ToolPointer, event: ReactPointerEvent) => void;
  release?: (run: ToolRun) => void;
  leave?: (run: ToolRun) => void;
  /** A key while the tool has a draft. */
  key?: (run: ToolRun, event: KeyboardEvent) => void;
  doubleClick?: (run: ToolRun) => void;
}
