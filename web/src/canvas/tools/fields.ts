// The form builder's tools: on its layer a press on a field selects it
// (Shift toggles it) and drags it (Alt drags copies), a press on a handle
// resizes it through the field kind's own resize, and a press elsewhere
// places the tool's field or spans a marquee; with their keys.

import type { PointerEvent as ReactPointerEvent } from 'react';
import type { Box, FormFieldAnnot, FormFieldKind, Grip } from '../../markup';
import { selectionOf, useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { DRAG_START_PT, dragStep, type MarkupDrag } from '../drag';
import { duplicateFormField } from '../forms/fieldFactories';
import {
  clickRect,
  createField,
  draggedRect,
  fieldSnapOptions,
  pageFields,
  type PageGeometry,
} from '../forms/placement';
import { smallestBoxAt } from '../forms/printedBoxes';
import { buildGuides, type SnapCandidates, type SnapGuide } from '../snapping';
import type { ToolPointer } from './tool';

/** The attribute of a drawn resize handle, holding its grip. */
export const FIELD_HANDLE_ATTR = 'data-handle';

const CLICK_SLOP = 4;
const MIN_SIZE = 8;

interface Point {
  x: number;
  y: number;
}

export type FieldGesture =
  | { mode: 'place'; kind: FormFieldKind; start: Point }
  | { mode: 'marquee'; additive: boolean; start: Point }
  | {
      /** A move of the selected fields by the pressed one, or a resize of one by a handle. */
      mode: 'drag';
      drag: MarkupDrag;
      /** The fields moved with the pressed one, as at the press. */
      group: FormFieldAnnot[];
      /** What the drag snaps to, built at the press: the page's other fields and the page itself. */
      targets: SnapCandidates;
    };

/** The builder's page a field tool acts on, and what it shows there. */
export interface FieldRun {
  readonly geometry: PageGeometry;
  /** The page's empty printed boxes, as read so far. */
  printedBoxes: () => readonly Box[];
  gesture: () => FieldGesture | null;
  /** A gesture under way shows the grid while grid snap is on; null ends it and what it showed. */
  setGesture: (gesture: FieldGesture | null) => void;
  marquee: () => Box | null;
  showMarquee: (box: Box | null) => void;
  preview: () => Box | null;
  showPreview: (box: Box | null) => void;
  showGuides: (guides: SnapGuide[]) => void;
  /** When the page's last arrow nudge was: a run of nudges is one undo step. */
  readonly lastNudge: { at: number };
}

/** What a tool does on the form builder's layer. */
export interface FieldSteps {
  cursor: string;
  press: (run: FieldRun, at: ToolPointer, event: ReactPointerEvent) => void;
  move: (run: FieldRun, at: ToolPointer) => void;
  release: (run: FieldRun, at: ToolPointer) => void;
  /** A key on the tab's current page. */
  key: (run: FieldRun, event: KeyboardEvent) => void;
}

const spanned = (a: Point, b: Point): Box => ({
  x: Math.min(a.x, b.x),
  y: Math.min(a.y, b.y),
  w: Math.abs(b.x - a.x),
  h: Math.abs(b.y - a.y),
});

const contains = (box: Box, p: Point) =>
  p.x >= box.x && p.x <= box.x + box.w && p.y >= box.y && p.y <= box.y + box.h;

const overlaps = (a: Box, b: Box) =>
  Math.min(a.x + a.w, b.x + b.w) > Math.max(a.x, b.x) &&
  Math.min(a.y + a.h, b.y + b.h) > Math.max(a.y, b.y);

const boxOf = (field: FormFieldAnnot): Box => ({ x: field.x, y: field.y, w: field.w, h: field.h });

const pressedGrip = (event: ReactPointerEvent): Grip | null =>
  event.target instanceof Element
    ? ((event.target.closest(`[${FIELD_HANDLE_ATTR}]`)?.getAttribute(FIELD_HANDLE_ATTR) ??
        null) as Grip | null)
    : null;

function startDrag(
  run: FieldRun,
  p: Point,
  pressed: FormFieldAnnot,
  group: FormFieldAnnot[],
  drag: Pick<MarkupDrag, 'mode' | 'moved'>,
): void {
  const { tabId, pageNumber, pageW, pageH } = run.geometry;
  const moving = new Set(group.map((field) => field.id));
  run.setGesture({
    mode: 'drag',
    drag: { ...drag, id: pressed.id, startX: p.x, startY: p.y, orig: pressed, alt: false },
    group,
    targets: buildGuides(
      pageFields(tabId, pageNumber)
        .filter((field) => !moving.has(field.id))
        .map(boxOf),
      { w: pageW, h: pageH },
    ),
  });
}

function press(
  run: FieldRun,
  at: ToolPointer,
  event: ReactPointerEvent,
  place: FormFieldKind | null,
) {
  const { tabId, pageNumber } = run.geometry;
  run.setGesture(null);
  at.hold();
  const p = at.raw;
  const store = useAnnotStore.getState();
  const fields = pageFields(tabId, pageNumber);
  const selection = selectionOf(store, tabId);
  const grip = pressedGrip(event);
  const single = selection.length === 1 ? fields.find((f) => f.id === selection[0]) : undefined;
  if (grip && single) {
    startDrag(run, p, single, [single], { mode: { kind: 'resize', grip }, moved: false });
    return;
  }
  const hit = [...fields].reverse().find((field) => contains(field, p));
  if (!hit) {
    run.setGesture(
      place
        ? { mode: 'place', kind: place, start: p }
        : { mode: 'marquee', additive: at.shift, start: p },
    );
    return;
  }
  if (at.shift) {
    store.setSelection(
      tabId,
      selection.includes(hit.id) ? selection.filter((id) => id !== hit.id) : [...selection, hit.id],
    );
    return;
  }
  const chosen = selection.includes(hit.id) ? selection : [hit.id];
  if (!selection.includes(hit.id)) store.setSelection(tabId, chosen);
  const group = fields.filter((field) => chosen.includes(field.id));
  if (!at.alt) {
    startDrag(run, p, hit, group, { mode: { kind: 'move' }, moved: false });
    return;
  }
  // Alt drags copies: their step is taken at the press.
  store.checkpoint(tabId);
  const copies = group.map((field) => duplicateFormField(field, 0, 0));
  store.appendAnnots(tabId, copies);
  store.setSelection(
    tabId,
    copies.map((copy) => copy.id),
  );
  startDrag(run, p, copies[group.indexOf(hit)] ?? copies[0]!, copies, {
    mode: { kind: 'move' },
    moved: true,
  });
}

function move(run: FieldRun, at: ToolPointer): void {
  const g = run.gesture();
  if (!g) return;
  const p = at.raw;
  const { tabId, scale } = run.geometry;
  if (g.mode === 'marquee') {
    run.showMarquee(spanned(g.start, p));
    return;
  }
  if (g.mode === 'place') {
    if (Math.abs(p.x - g.start.x) > CLICK_SLOP || Math.abs(p.y - g.start.y) > CLICK_SLOP)
      run.showPreview(spanned(g.start, p));
    return;
  }
  const { drag } = g;
  const store = useAnnotStore.getState();
  if (!drag.moved) {
    // A press that does not move changes nothing: no step, nothing unsaved.
    if (Math.abs(p.x - drag.startX) < DRAG_START_PT && Math.abs(p.y - drag.startY) < DRAG_START_PT)
      return;
    store.checkpoint(tabId);
    drag.moved = true;
  }
  const step = dragStep(drag, p.x, p.y, {
    targets: g.targets,
    snap: fieldSnapOptions(scale, at.alt),
    shift: at.shift,
  });
  if (step.offset) {
    const { dx, dy } = step.offset;
    for (const field of g.group)
      store.updateAnnot(tabId, field.id, { x: field.x + dx, y: field.y + dy });
  } else {
    store.replaceAnnot(tabId, step.annot);
  }
  run.showGuides(step.guides);
}

function release(run: FieldRun, at: ToolPointer): void {
  const g = run.gesture();
  const marquee = run.marquee();
  const preview = run.preview();
  run.setGesture(null);
  if (!g) return;
  const { tabId, pageNumber } = run.geometry;
  const store = useAnnotStore.getState();
  if (g.mode === 'marquee') {
    const previous = selectionOf(store, tabId);
    if (!marquee || (marquee.w < CLICK_SLOP && marquee.h < CLICK_SLOP)) {
      if (!g.additive) store.setSelection(tabId, []);
      return;
    }
    const inside = pageFields(tabId, pageNumber)
      .filter((field) => overlaps(field, marquee))
      .map((field) => field.id);
    store.setSelection(
      tabId,
      g.additive ? [...previous, ...inside.filter((id) => !previous.includes(id))] : inside,
    );
  } else if (g.mode === 'place') {
    if (!preview || preview.w < MIN_SIZE || preview.h < MIN_SIZE) {
      const p = at.raw;
      const box = smallestBoxAt([...run.printedBoxes()], p.x, p.y);
      createField(run.geometry, g.kind, clickRect(g.kind, box, p.x, p.y), {
        noSnap: box !== null || at.alt,
        hideLabel: box !== null,
      });
    } else {
      createField(run.geometry, g.kind, draggedRect(g.kind, preview), {
        noSnap: at.alt,
        hideLabel: false,
      });
    }
  }
}

const NUDGE_RUN_MS = 600;
const ARROWS: Record<string, [number, number]> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

/** Fields copied with Ctrl+C, shared by every page and tab; each paste copies them anew. */
let fieldClipboard: FormFieldAnnot[] = [];

function selectedFields(tabId: string): FormFieldAnnot[] {
  const store = useAnnotStore.getState();
  const ids = new Set(selectionOf(store, tabId));
  return (store.annots[tabId] ?? []).filter(
    (annot): annot is FormFieldAnnot => annot.type === 'formfield' && ids.has(annot.id),
  );
}

export type FormKey = Pick<
  KeyboardEvent,
  | 'key'
  | 'ctrlKey'
  | 'metaKey'
  | 'altKey'
  | 'shiftKey'
  | 'preventDefault'
  | 'stopImmediatePropagation'
>;

/**
 * One key on the builder of the page: Escape, the grid, copy and paste,
 * delete and nudges of the selection; `lastNudge` is when the page's last
 * arrow nudge was.
 */
export function formBuilderKey(
  event: FormKey,
  tabId: string,
  pageNumber: number,
  lastNudge: { at: number },
) {
  const store = useAnnotStore.getState();
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key;
  if (key === 'Escape') {
    store.setSelection(tabId, []);
    return;
  }
  const consume = () => {
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  if ((key === 'g' || key === 'G') && !ctrl && !event.altKey) {
    const app = useAppStore.getState();
    app.setGridVisible(!app.gridVisible);
    consume();
    return;
  }
  const selection = selectedFields(tabId);
  if (ctrl && !event.altKey && key.toLowerCase() === 'c' && selection.length > 0) {
    fieldClipboard = selection.map((field) => ({ ...field }));
    consume();
    return;
  }
  if (ctrl && !event.altKey && key.toLowerCase() === 'v' && fieldClipboard.length > 0) {
    const copies = fieldClipboard.map((field) => ({
      ...duplicateFormField(field),
      page: pageNumber,
    }));
    store.appendAnnots(tabId, copies, true);
    store.setSelection(
      tabId,
      copies.map((copy) => copy.id),
    );
    consume();
    return;
  }
  if (selection.length === 0 || ctrl) return;
  if (key === 'Delete' || key === 'Backspace') {
    const gone = new Set(selection.map((field) => field.id));
    store.bulkReplace(
      tabId,
      (store.annots[tabId] ?? []).filter((annot) => !gone.has(annot.id)),
    );
    store.setSelected(tabId, null);
    store.setSelection(tabId, []);
    consume();
    return;
  }
  const arrow = ARROWS[key];
  if (!arrow) return;
  const step = event.shiftKey ? 10 : 1;
  const now = performance.now();
  if (now - lastNudge.at > NUDGE_RUN_MS) store.checkpoint(tabId);
  lastNudge.at = now;
  for (const field of selection) {
    store.updateAnnot(tabId, field.id, {
      x: field.x + arrow[0] * step,
      y: field.y + arrow[1] * step,
    });
  }
  consume();
}

const key: FieldSteps['key'] = (run, event) =>
  formBuilderKey(event, run.geometry.tabId, run.geometry.pageNumber, run.lastNudge);

/** Select and the other tools that place no field: fields are picked, dragged and marquee-selected. */
export const PICK_FIELDS: FieldSteps = {
  cursor: 'default',
  press: (run, at, event) => press(run, at, event, null),
  move,
  release,
  key,
};

/** A field tool: a press off the fields places its field; on a field it picks as Select does. */
export const placingField = (kind: FormFieldKind): FieldSteps => ({
  ...PICK_FIELDS,
  cursor: 'crosshair',
  press: (run, at, event) => press(run, at, event, kind),
});
