// The JSA form being filled, kept for the life of the page: the next opening shows it while the stored one is
// read. Each field of the dialog reads its own value, so a key re-renders that field alone; the form is stored
// once typing pauses and at once when the dialog closes, not written through the host on every key.

import { create } from 'zustand';
import { saveAppData } from '../native';
import type { JsaForm } from './jsaForm';

export const JSA_KEY = 'jsa-builder';
const STORE_AFTER_MS = 400;

export const useJsaDraft = create<{ form: JsaForm | null }>(() => ({ form: null }));

let pendingStore: ReturnType<typeof setTimeout> | undefined;

/** Stores a change still waiting for typing to pause. */
export function storeJsaDraftNow(): void {
  if (pendingStore === undefined) return;
  clearTimeout(pendingStore);
  pendingStore = undefined;
  const { form } = useJsaDraft.getState();
  if (form) void saveAppData(JSA_KEY, { last: form });
}

/**
 * Shows the stored form as read; a form changed while it was being read
 * stays as the user left it.
 */
export function showStoredJsaForm(form: JsaForm): void {
  if (pendingStore === undefined) useJsaDraft.setState({ form });
}

/** Changes the shown form; stored once typing pauses. */
export function changeJsaForm(change: (form: JsaForm) => Partial<JsaForm>): void {
  const { form } = useJsaDraft.getState();
  if (!form) return;
  useJsaDraft.setState({ form: { ...form, ...change(form) } });
  clearTimeout(pendingStore);
  pendingStore = setTimeout(storeJsaDraftNow, STORE_AFTER_MS);
}
