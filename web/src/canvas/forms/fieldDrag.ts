// A field dragged from the forms panel onto a page. The drag carries its
// JSON under its own type; since the data cannot be read before the drop, the
// kind is also kept on the window, and the whole drag in this module, so a
// drop still lands when the web view does not list custom types while dragging.

import type { FormFieldKind } from '../../markup';
import { DEFAULT_FIELD_SIZES } from './fieldFactories';

export const FIELD_DRAG_TYPE = 'korvenast/field';

export interface FieldDragData {
  kind: FormFieldKind;
  label?: string;
  format?: string;
}

declare global {
  interface Window {
    __kvDragKind?: FormFieldKind;
  }
}

let current: FieldDragData | null = null;

/** Starts a field drag: its data, the window's kind, and this module's copy until the drag ends. */
export function startFieldDrag(dataTransfer: DataTransfer, data: FieldDragData): void {
  const text = JSON.stringify(data);
  dataTransfer.setData(FIELD_DRAG_TYPE, text);
  dataTransfer.effectAllowed = 'copy';
  window.__kvDragKind = data.kind;
  current = data;
}

export function endFieldDrag(): void {
  current = null;
}

/** Whether a drag over a page is a field from the panel. */
export function isFieldDrag(dataTransfer: DataTransfer): boolean {
  return Array.from(dataTransfer.types).includes(FIELD_DRAG_TYPE) || current !== null;
}

export function draggedFieldKind(): FormFieldKind {
  const kind = window.__kvDragKind;
  return kind && Object.hasOwn(DEFAULT_FIELD_SIZES, kind) ? kind : 'text';
}

/** The dropped field's data, from the drag or, when the web view kept it back, from the drag's start. */
export function droppedField(dataTransfer: DataTransfer): FieldDragData | null {
  const text = dataTransfer.getData(FIELD_DRAG_TYPE);
  const data = text ? parseFieldDrag(text) : current;
  current = null;
  return data;
}

export function parseFieldDrag(text: string): FieldDragData | null {
  try {
    const value = JSON.parse(text) as Partial<FieldDragData>;
    if (typeof value.kind !== 'string' || !Object.hasOwn(DEFAULT_FIELD_SIZES, value.kind))
      return null;
    return {
      kind: value.kind,
      ...(typeof value.label === 'string' ? { label: value.label } : {}),
      ...(typeof value.format === 'string' ? { format: value.format } : {}),
    };
  } catch {
    return null;
  }
}
