// Where a new field goes and how it joins the tab: a click into a printed
// box fills the box, a click elsewhere drops a default-sized field, and a
// placement onto an existing field of its kind selects that field instead.

import type { Box, FormFieldAnnot, FormFieldKind } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { buildGuides, GRID_SIZE, snapMove, type SnapOptions } from '../snapping';
import { DEFAULT_FIELD_SIZES, makeFormField } from './fieldFactories';

const BOX_INSET = 1.5;
const SAME_FIELD_SLACK = 3;
const NO_ANNOTS: readonly never[] = [];

export interface PageGeometry {
  tabId: string;
  pageNumber: number;
  pageW: number;
  pageH: number;
  /** Screen pixels per point. */
  scale: number;
}

export function pageFields(tabId: string, pageNumber: number): FormFieldAnnot[] {
  return (useAnnotStore.getState().annots[tabId] ?? NO_ANNOTS).filter(
    (annot): annot is FormFieldAnnot => annot.type === 'formfield' && annot.page === pageNumber,
  );
}

export function fieldSnapOptions(scale: number, disabled: boolean): SnapOptions {
  return {
    zoom: scale,
    gridSize: GRID_SIZE,
    gridEnabled: useAppStore.getState().gridSnap,
    disabled,
  };
}

/** The field a click makes: inside a printed box the box inset, else a default field centred on the point. */
export function clickRect(kind: FormFieldKind, box: Box | null, x: number, y: number): Box {
  if (box) {
    if (kind === 'checkbox') {
      const side = Math.min(box.w, box.h) - 2 * BOX_INSET;
      return { x: box.x + BOX_INSET, y: box.y + BOX_INSET, w: side, h: side };
    }
    return {
      x: box.x + BOX_INSET,
      y: box.y + BOX_INSET,
      w: box.w - 2 * BOX_INSET,
      h: box.h - 2 * BOX_INSET,
    };
  }
  const { w, h } = DEFAULT_FIELD_SIZES[kind];
  return { x: x - w / 2, y: y - h / 2, w, h };
}

/** A dragged rectangle as a field; a checkbox becomes a square of the longer side. */
export function draggedRect(kind: FormFieldKind, rect: Box): Box {
  if (kind !== 'checkbox') return rect;
  const side = Math.max(rect.w, rect.h);
  return { x: rect.x, y: rect.y, w: side, h: side };
}

const sameSpot = (a: Box, b: Box) =>
  Math.abs(a.x - b.x) < SAME_FIELD_SLACK &&
  Math.abs(a.y - b.y) < SAME_FIELD_SLACK &&
  Math.abs(a.w - b.w) < SAME_FIELD_SLACK &&
  Math.abs(a.h - b.h) < SAME_FIELD_SLACK;

/**
 * Places a field of the kind, or selects the field of that kind already
 * standing there; either way it alone becomes the form selection.
 */
export function createField(
  geometry: PageGeometry,
  kind: FormFieldKind,
  rect: Box,
  options: { noSnap: boolean; hideLabel: boolean },
): string {
  const { tabId, pageNumber, pageW, pageH, scale } = geometry;
  const store = useAnnotStore.getState();
  const fields = pageFields(tabId, pageNumber);
  const snapped = snapMove(
    rect,
    buildGuides(fields, { w: pageW, h: pageH }),
    fieldSnapOptions(scale, options.noSnap),
  ).rect;
  const existing = fields.find((field) => field.kind === kind && sameSpot(field, snapped));
  if (existing) {
    store.setSelection(tabId, [existing.id]);
    return existing.id;
  }
  const field = makeFormField(kind, pageNumber, snapped, store.signerFor(tabId), store.fieldPreset);
  if (options.hideLabel) field.showLabel = false;
  store.setFieldPreset(null);
  store.appendAnnots(tabId, [field], true);
  store.setSelection(tabId, [field.id]);
  return field.id;
}
