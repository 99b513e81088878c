// The form builder's keys, heard only by the overlay of the tab's current
// page: Escape, the grid, copy and paste, delete and nudges of the selection.

import { useEffect } from 'react';
import type { FormFieldAnnot } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { duplicateFormField } from './fieldFactories';

/** Where keys belong to the focused element: text entry, and rows moved by the keys (a tab-order row). */
const OWN_KEYS = 'input, textarea, select, [contenteditable], [aria-roledescription="sortable"]';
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
  const ids = new Set(store.formSel[tabId] ?? []);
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

/** One key press on the builder of the page; `lastNudge` is when the page's last arrow nudge was. */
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
    store.setFormSel(tabId, []);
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
    store.setFormSel(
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
    store.setFormSel(tabId, []);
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

export function useFormBuilderKeys(tabId: string, pageNumber: number, current: boolean): void {
  useEffect(() => {
    if (!current) return;
    const lastNudge = { at: -Infinity };
    const onKey = (event: KeyboardEvent) => {
      if (event.target instanceof Element && event.target.closest(OWN_KEYS)) return;
      if (useAppStore.getState().activeTabId !== tabId) return;
      formBuilderKey(event, tabId, pageNumber, lastNudge);
    };
    // Capturing, so the window's own keys (the grid, the markup overlay's Delete) never see a consumed key.
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [tabId, pageNumber, current]);
}
