// How the forms panel changes fields: alignment and distribution of the
// selection, reordering the tab order, and property edits that join the edit
// history one step per burst of typing.

import { tabOrderKey, type Box, type FormFieldAnnot } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';

export type AlignOp =
  | 'left'
  | 'hcenter'
  | 'right'
  | 'top'
  | 'vcenter'
  | 'bottom'
  | 'hdistribute'
  | 'vdistribute'
  | 'width'
  | 'height';

function distribute(fields: readonly FormFieldAnnot[], axis: 'x' | 'y'): Map<string, Partial<Box>> {
  const size = axis === 'x' ? 'w' : 'h';
  const sorted = fields
    .map((field, index) => ({ field, index }))
    .sort((a, b) => a.field[axis] - b.field[axis] || a.index - b.index)
    .map(({ field }) => field);
  const first = sorted[0]!;
  const last = sorted[sorted.length - 1]!;
  const span = last[axis] + last[size] - first[axis];
  const sum = sorted.reduce((total, field) => total + field[size], 0);
  const gap = (span - sum) / (sorted.length - 1);
  const out = new Map<string, Partial<Box>>();
  let at = first[axis];
  for (const field of sorted) {
    out.set(field.id, { [axis]: at });
    at += field[size] + gap;
  }
  return out;
}

/** The new box values of each field for an alignment; fields in markup-list order. */
export function alignPatches(
  fields: readonly FormFieldAnnot[],
  op: AlignOp,
): Map<string, Partial<Box>> {
  if (op === 'hdistribute' || op === 'vdistribute') {
    return fields.length < 3
      ? new Map<string, Partial<Box>>()
      : distribute(fields, op === 'hdistribute' ? 'x' : 'y');
  }
  const left = Math.min(...fields.map((f) => f.x));
  const right = Math.max(...fields.map((f) => f.x + f.w));
  const top = Math.min(...fields.map((f) => f.y));
  const bottom = Math.max(...fields.map((f) => f.y + f.h));
  const ref = fields[0]!;
  const patch = (f: FormFieldAnnot): Partial<Box> => {
    switch (op) {
      case 'left':
        return { x: left };
      case 'hcenter':
        return { x: (left + right) / 2 - f.w / 2 };
      case 'right':
        return { x: right - f.w };
      case 'top':
        return { y: top };
      case 'vcenter':
        return { y: (top + bottom) / 2 - f.h / 2 };
      case 'bottom':
        return { y: bottom - f.h };
      case 'width':
        return { w: ref.w };
      default:
        return { h: ref.h };
    }
  };
  return new Map(fields.map((field) => [field.id, patch(field)]));
}

/** One undo step, even when nothing moves. */
export function alignFields(tabId: string, fields: readonly FormFieldAnnot[], op: AlignOp): void {
  const store = useAnnotStore.getState();
  store.checkpoint(tabId);
  for (const [id, patch] of alignPatches(fields, op)) store.updateAnnot(tabId, id, patch);
}

/** The tab's fields in the order they are visited. */
export function tabOrderFields(annots: readonly { type: string }[]): FormFieldAnnot[] {
  return (annots as FormFieldAnnot[])
    .filter((annot) => annot.type === 'formfield')
    .map((field, index) => ({ field, index }))
    .sort((a, b) => tabOrderKey(a.field) - tabOrderKey(b.field) || a.index - b.index)
    .map(({ field }) => field);
}

/** Moves the row at `from` to `to` and numbers every field from 0, as one undo step. */
export function reorderTabs(tabId: string, from: number, to: number): void {
  if (from === to) return;
  const store = useAnnotStore.getState();
  const order = tabOrderFields(store.annots[tabId] ?? []);
  const [moved] = order.splice(from, 1);
  if (!moved) return;
  order.splice(to, 0, moved);
  store.checkpoint(tabId);
  order.forEach((field, index) => store.updateAnnot(tabId, field.id, { tabOrder: index }));
}

const BURST_MS = 1000;
let lastEdit: { tabId: string; id: string; key: string; at: number } | null = null;

/**
 * A property change of one field. Changes of one property of one field that
 * follow each other closely (the keys of one typed word) are one undo step;
 * the step's snapshot also marks the tab unsaved.
 */
export function editFieldProperty(
  tabId: string,
  id: string,
  key: string,
  patch: Partial<FormFieldAnnot>,
): void {
  const store = useAnnotStore.getState();
  const now = performance.now();
  const burst =
    lastEdit &&
    lastEdit.tabId === tabId &&
    lastEdit.id === id &&
    lastEdit.key === key &&
    now - lastEdit.at < BURST_MS;
  const field = store.annots[tabId]?.find((annot) => annot.id === id);
  if (field?.type !== 'formfield') return;
  if (!burst) store.checkpoint(tabId);
  lastEdit = { tabId, id, key, at: now };
  // An undefined value removes the property rather than storing it empty.
  const next: Record<string, unknown> = { ...field, ...patch };
  for (const [name, value] of Object.entries(patch)) if (value === undefined) delete next[name];
  store.replaceAnnot(tabId, next as unknown as FormFieldAnnot);
}
