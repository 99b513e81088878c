// Automatic placement: a field dropped into every empty printed box of a page.
// Used by the forms panel's detection and by the assistant's field detection.

import { getPageFormFields } from '../../document/forms/formWidgets';
import { type Box, type FormFieldAnnot } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { pagePictureKey, useDocStore } from '../../stores/docStore';
import { makeFormField } from './fieldFactories';
import { pageFields } from './placement';
import { detectPrintedBoxes } from './printedBoxes';

const MAX_FIELDS = 80;
const COVERED_SHARE = 0.3;
const INSET = 1.5;

function overlap(a: Box, b: Box): number {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

const kindForBox = (box: Box) =>
  box.w <= 26 && box.h <= 26 ? 'checkbox' : box.h > 40 ? 'textarea' : 'text';

/** Fills the page's free printed boxes with fields, as one undo step; resolves to how many were placed. */
export async function detectFormFields(tabId: string, page: number): Promise<number> {
  const doc = useDocStore.getState().docs[tabId];
  if (!doc) return 0;
  const boxes = await detectPrintedBoxes(tabId, page, pagePictureKey(doc, page));
  const widgets = await getPageFormFields(tabId, page).catch(() => []);
  const taken: Box[] = [...pageFields(tabId, page), ...widgets.map((widget) => widget.rect)];
  const store = useAnnotStore.getState();
  const signer = store.signerFor(tabId);
  const placed: FormFieldAnnot[] = [];
  for (const box of boxes) {
    if (placed.length >= MAX_FIELDS) break;
    if (taken.some((other) => overlap(box, other) > COVERED_SHARE * box.w * box.h)) continue;
    const rect = { x: box.x + INSET, y: box.y + INSET, w: box.w - 2 * INSET, h: box.h - 2 * INSET };
    const field = makeFormField(kindForBox(box), page, rect, signer, null);
    field.name = `Field-${field.id.slice(-6)}`;
    field.showLabel = false;
    placed.push(field);
  }
  store.appendAnnots(tabId, placed, true);
  return placed.length;
}
