// The JSA form being filled, kept for the life of the page: the next opening shows it while the stored one is
// read. Each field of the dialog reads its own value, so a key re-renders that field alone, and the form is
// stored once typing pauses.

import { create } from 'zustand';
import { saveAppData } from '../native';
import { whenTypingPauses } from '../stores/whenTypingPauses';
import type { JsaForm } from './jsaForm';

export const JSA_KEY = 'jsa-builder';

export const useJsaDraft = create<{ form: JsaForm | null }>(() => ({ form: null }));

const storing = whenTypingPauses((form: JsaForm) => void saveAppData(JSA_KEY, { last: form }));

/** Stores a change still waiting for typing to pause; for the dialog's closing. */
export const storeJsaDraftNow = () => storing.flush();

/**
 * Shows the stored form as read; a form changed while it was being read
 * stays as the user left it.
 */
export function showStoredJsaForm(form: JsaForm): void {
  if (!storing.pending) useJsaDraft.setState({ form });
}

/** Changes the shown form; stored once typing pauses. */
export function changeJsaForm(change: (form: JsaForm) => Partial<JsaForm>): void {
  const { form } = useJsaDraft.getState();
  if (!form) return;
  const next = { ...form, ...change(form) };
  useJsaDraft.setState({ form: next });
  storing.schedule(next);
}
