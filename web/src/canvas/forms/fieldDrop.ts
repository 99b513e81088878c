// A field dropped from the forms panel onto a page: while it is dragged
// over the page it shows where it would land, pulled onto the guides.

import type { DragEvent } from 'react';
import { useAnnotStore } from '../../stores/annotStore';
import { buildGuides, snapMove } from '../snapping';
import type { FieldRun } from '../tools/fields';
import { DEFAULT_FIELD_SIZES } from './fieldFactories';
import { draggedFieldKind, droppedField, isFieldDrag } from './fieldDrag';
import { createField, fieldSnapOptions, pageFields } from './placement';

/** A drag over the page at p: a field from the panel shows where it would land. */
export function dragFieldOver(run: FieldRun, event: DragEvent, p: { x: number; y: number }): void {
  if (!isFieldDrag(event.dataTransfer)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  const { tabId, pageNumber, pageW, pageH, scale } = run.geometry;
  const { w, h } = DEFAULT_FIELD_SIZES[draggedFieldKind()];
  const { rect, guides } = snapMove(
    { x: p.x - w / 2, y: p.y - h / 2, w, h },
    buildGuides(pageFields(tabId, pageNumber), { w: pageW, h: pageH }),
    fieldSnapOptions(scale, event.altKey),
  );
  run.showPreview(rect);
  run.showGuides(guides);
}

/** The dropped field lands where its preview was. */
export function dropField(run: FieldRun, event: DragEvent): void {
  if (!isFieldDrag(event.dataTransfer)) return;
  const data = droppedField(event.dataTransfer);
  const shown = run.preview();
  run.setGesture(null);
  if (!data || !shown) return;
  event.preventDefault();
  if (data.label || data.format) {
    useAnnotStore.getState().setFieldPreset({ label: data.label ?? '', format: data.format });
  }
  createField(run.geometry, data.kind, shown, { noSnap: event.altKey, hideLabel: false });
}
