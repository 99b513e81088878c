// The form builder's pointer and drag gestures on one page: placing a field
// by click, rectangle, printed box or drop from the forms panel; selecting by
// click, Shift+click and marquee; moving (Alt duplicates) and resizing.

import { useRef, useState, type RefObject } from 'react';
import type { Box, FormFieldAnnot, FormFieldKind } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { DRAG_START_PT } from '../drag';
import { buildGuides, snapMove, snapResize, type MovingEdges, type SnapGuide } from '../snapping';
import { CANVAS_TOOLS } from '../tools/table';
import { DEFAULT_FIELD_SIZES, duplicateFormField } from './fieldFactories';
import { draggedFieldKind, droppedField, isFieldDrag } from './fieldDrag';
import {
  clickRect,
  createField,
  draggedRect,
  fieldSnapOptions,
  pageFields,
  type PageGeometry,
} from './placement';
import { smallestBoxAt } from './printedBoxes';

const CLICK_SLOP = 4;
const MIN_SIZE = 8;

type Gesture =
  | { mode: 'place'; kind: FormFieldKind; startX: number; startY: number }
  | { mode: 'marquee'; additive: boolean; startX: number; startY: number }
  | {
      mode: 'move';
      orig: Map<string, Box>;
      primary: string;
      startX: number;
      startY: number;
      /** The undo step is taken: at the first movement, or at the press that duplicated. */
      moved: boolean;
    }
  | {
      mode: 'resize';
      orig: Box;
      id: string;
      edges: MovingEdges;
      startX: number;
      startY: number;
      moved: boolean;
    };

interface Point {
  x: number;
  y: number;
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

export function useFieldGestures(
  geometry: PageGeometry,
  surface: RefObject<SVGSVGElement | null>,
  printedBoxes: RefObject<Box[]>,
) {
  const { tabId, pageNumber, pageW, pageH, scale } = geometry;
  const gesture = useRef<Gesture | null>(null);
  const [guides, setGuides] = useState<SnapGuide[]>([]);
  const [marquee, showMarquee] = useState<Box | null>(null);
  const [preview, showPreview] = useState<Box | null>(null);
  // What is shown, as the handlers of the same turn need it before a render.
  const shown = useRef<{ marquee: Box | null; preview: Box | null }>({
    marquee: null,
    preview: null,
  });
  const setMarquee = (box: Box | null) => {
    shown.current.marquee = box;
    showMarquee(box);
  };
  const setPreview = (box: Box | null) => {
    shown.current.preview = box;
    showPreview(box);
  };
  const [dragging, setDragging] = useState(false);

  const toPage = (event: { clientX: number; clientY: number }): Point => {
    const rect = surface.current?.getBoundingClientRect();
    if (!rect) return { x: 0, y: 0 };
    return { x: (event.clientX - rect.left) / scale, y: (event.clientY - rect.top) / scale };
  };
  const candidatesWithout = (ids: ReadonlySet<string>) =>
    buildGuides(
      pageFields(tabId, pageNumber)
        .filter((field) => !ids.has(field.id))
        .map(boxOf),
      { w: pageW, h: pageH },
    );
  const reset = () => {
    gesture.current = null;
    setMarquee(null);
    setPreview(null);
    setGuides([]);
    setDragging(false);
  };

  const onPointerDown = (event: React.PointerEvent) => {
    if (event.button !== 0) return;
    reset();
    (event.target as Element).setPointerCapture?.(event.pointerId);
    const p = toPage(event);
    const store = useAnnotStore.getState();
    const fields = pageFields(tabId, pageNumber);
    const hit = [...fields].reverse().find((field) => contains(field, p));
    const selection = store.formSel[tabId] ?? [];
    if (!hit) {
      const kind = CANVAS_TOOLS[store.tool].placesField;
      gesture.current = kind
        ? { mode: 'place', kind, startX: p.x, startY: p.y }
        : { mode: 'marquee', additive: event.shiftKey, startX: p.x, startY: p.y };
      setDragging(true);
      return;
    }
    if (event.shiftKey) {
      store.setFormSel(
        tabId,
        selection.includes(hit.id)
          ? selection.filter((id) => id !== hit.id)
          : [...selection, hit.id],
      );
      return;
    }
    const chosen = selection.includes(hit.id) ? selection : [hit.id];
    if (!selection.includes(hit.id)) store.setFormSel(tabId, chosen);
    let moved = fields.filter((field) => chosen.includes(field.id));
    let primary = hit.id;
    if (event.altKey) {
      store.checkpoint(tabId);
      const copies = moved.map((field) => duplicateFormField(field, 0, 0));
      primary = copies[moved.indexOf(hit)]?.id ?? copies[0]!.id;
      store.appendAnnots(tabId, copies);
      store.setFormSel(
        tabId,
        copies.map((copy) => copy.id),
      );
      moved = copies;
    }
    gesture.current = {
      mode: 'move',
      orig: new Map(moved.map((field) => [field.id, boxOf(field)])),
      primary,
      startX: p.x,
      startY: p.y,
      moved: event.altKey,
    };
    setDragging(true);
  };

  const startResize = (event: React.PointerEvent, field: FormFieldAnnot, edges: MovingEdges) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    reset();
    (event.target as Element).setPointerCapture?.(event.pointerId);
    const p = toPage(event);
    gesture.current = {
      mode: 'resize',
      orig: boxOf(field),
      id: field.id,
      edges,
      startX: p.x,
      startY: p.y,
      moved: false,
    };
    setDragging(true);
  };

  const onPointerMove = (event: React.PointerEvent) => {
    const g = gesture.current;
    if (!g) return;
    const p = toPage(event);
    const dx = p.x - g.startX;
    const dy = p.y - g.startY;
    const store = useAnnotStore.getState();
    if ((g.mode === 'move' || g.mode === 'resize') && !g.moved) {
      // A press that does not move changes nothing: no step, nothing unsaved.
      if (Math.abs(dx) < DRAG_START_PT && Math.abs(dy) < DRAG_START_PT) return;
      store.checkpoint(tabId);
      g.moved = true;
    }
    if (g.mode === 'move') {
      const start = g.orig.get(g.primary)!;
      const { rect, guides: found } = snapMove(
        { ...start, x: start.x + dx, y: start.y + dy },
        candidatesWithout(new Set(g.orig.keys())),
        fieldSnapOptions(scale, event.altKey),
      );
      const [sx, sy] = [rect.x - start.x, rect.y - start.y];
      for (const [id, box] of g.orig)
        store.updateAnnot(tabId, id, { x: box.x + sx, y: box.y + sy });
      setGuides(found);
    } else if (g.mode === 'resize') {
      const o = g.orig;
      const next = { ...o };
      if (g.edges.left) [next.x, next.w] = [o.x + dx, o.w - dx];
      if (g.edges.right) next.w = o.w + dx;
      if (g.edges.top) [next.y, next.h] = [o.y + dy, o.h - dy];
      if (g.edges.bottom) next.h = o.h + dy;
      const { rect, guides: found } = snapResize(
        next,
        g.edges,
        candidatesWithout(new Set([g.id])),
        fieldSnapOptions(scale, event.altKey),
      );
      if (rect.w < MIN_SIZE || rect.h < MIN_SIZE) return;
      store.updateAnnot(tabId, g.id, rect);
      setGuides(found);
    } else if (g.mode === 'marquee') {
      setMarquee(spanned({ x: g.startX, y: g.startY }, p));
    } else if (Math.abs(dx) > CLICK_SLOP || Math.abs(dy) > CLICK_SLOP) {
      setPreview(spanned({ x: g.startX, y: g.startY }, p));
    }
  };

  const onPointerUp = (event: React.PointerEvent) => {
    const g = gesture.current;
    const { marquee: shownMarquee, preview: shownPreview } = shown.current;
    reset();
    if (!g) return;
    const store = useAnnotStore.getState();
    if (g.mode === 'marquee') {
      const previous = store.formSel[tabId] ?? [];
      if (!shownMarquee || (shownMarquee.w < CLICK_SLOP && shownMarquee.h < CLICK_SLOP)) {
        if (!g.additive) store.setFormSel(tabId, []);
        return;
      }
      const inside = pageFields(tabId, pageNumber)
        .filter((field) => overlaps(field, shownMarquee))
        .map((field) => field.id);
      store.setFormSel(
        tabId,
        g.additive ? [...previous, ...inside.filter((id) => !previous.includes(id))] : inside,
      );
    } else if (g.mode === 'place') {
      if (!shownPreview || shownPreview.w < MIN_SIZE || shownPreview.h < MIN_SIZE) {
        const p = toPage(event);
        const box = smallestBoxAt(printedBoxes.current ?? [], p.x, p.y);
        createField(geometry, g.kind, clickRect(g.kind, box, p.x, p.y), {
          noSnap: box !== null || event.altKey,
          hideLabel: box !== null,
        });
      } else {
        createField(geometry, g.kind, draggedRect(g.kind, shownPreview), {
          noSnap: event.altKey,
          hideLabel: false,
        });
      }
    }
  };

  const onDragOver = (event: React.DragEvent) => {
    if (!isFieldDrag(event.dataTransfer)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    const p = toPage(event);
    const { w, h } = DEFAULT_FIELD_SIZES[draggedFieldKind()];
    const { rect, guides: found } = snapMove(
      { x: p.x - w / 2, y: p.y - h / 2, w, h },
      candidatesWithout(new Set()),
      fieldSnapOptions(scale, event.altKey),
    );
    setPreview(rect);
    setGuides(found);
    setDragging(true);
  };

  const onDragLeave = () => {
    setPreview(null);
    setGuides([]);
    setDragging(false);
  };

  const onDrop = (event: React.DragEvent) => {
    if (!isFieldDrag(event.dataTransfer)) return;
    const data = droppedField(event.dataTransfer);
    const shownPreview = shown.current.preview;
    reset();
    if (!data || !shownPreview) return;
    event.preventDefault();
    if (data.label || data.format) {
      useAnnotStore.getState().setFieldPreset({ label: data.label ?? '', format: data.format });
    }
    createField(geometry, data.kind, shownPreview, { noSnap: event.altKey, hideLabel: false });
  };

  return {
    guides,
    marquee,
    preview,
    dragging,
    startResize,
    handlers: {
      onPointerDown,
      onPointerMove,
      onPointerUp,
      onPointerCancel: onPointerUp,
    },
    dropHandlers: { onDragOver, onDragLeave, onDrop },
  };
}
