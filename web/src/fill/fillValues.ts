// A field's value in the tab's form values, under its name.

import { useDocStore, type FormValue } from '../stores/docStore';
import type { FillEntry } from './fillEntries';

/** The stored value, or the entry's own while none is stored. */
export function useFieldValue(tabId: string, entry: FillEntry): FormValue {
  return useDocStore((state) => {
    const values = state.docs[tabId]?.formValues;
    return values && Object.hasOwn(values, entry.name) ? values[entry.name]! : entry.initial;
  });
}

export const storeFieldValue = (tabId: string, name: string, value: FormValue) =>
  useDocStore.getState().setFormValue(tabId, name, value);
