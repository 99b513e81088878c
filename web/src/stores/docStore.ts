// The view state of every open tab's document: pages, zoom, scroll, find,
// version, selection, page-edit counters, OCR state and form values. It holds
// no bytes, no parsed document and no markups; nothing here is persisted.

import { create } from 'zustand';
import { useAppStore } from './appStore';
import { pushEntry, type FieldEntry } from './history';
import { parsedPageKey } from './pictureKeys';

export type ZoomMode = 'fitPage' | 'fitWidth' | 'custom';

export interface PageSize {
  width: number;
  height: number;
}

export interface SearchState {
  open: boolean;
  query: string;
  /** Match counts, one per page. */
  matchesPerPage: number[];
  totalMatches: number;
  /** -1 for none; else the index over the whole document. */
  currentMatch: number;
}

export interface ScrollRequest {
  page: number;
  /** One more than the previous request's, so asking twice scrolls twice. */
  nonce: number;
}

export type FormValue = string | boolean;

export interface DocViewState {
  pageCount: number;
  /** At scale 1 as displayed (rotation applied), one per page. */
  pageSizes: PageSize[];
  zoomMode: ZoomMode;
  customScale: number;
  effectiveScale: number;
  currentPage: number;
  /** Bytes on disk, or the length of the document's bytes. */
  fileSize: number;
  scrollTop: number;
  scrollRequest: ScrollRequest | null;
  search: SearchState;
  /** Raised each time the document's bytes or parsed document are replaced. */
  version: number;
  /** Per page what its picture depends on, for the version named; see `pagePictureKey`. */
  pageKeys?: { version: number; keys: string[] };
  selectedPages: number[];
  busy: boolean;
  scanned: boolean;
  scannedDismissed: boolean;
  ocrJobId: string | null;
  ocrProgress: { page: number; total: number } | null;
  formValues: Record<string, FormValue>;
  pageLabels?: string[] | null;
  ocrUnavailable?: boolean;
  requiredNudge?: number;
  layersTick?: number;
}

export interface NewDoc {
  pageCount: number;
  pageSizes: PageSize[];
  fileSize: number;
}

interface DocStore {
  docs: Record<string, DocViewState>;
  initDoc: (tabId: string, doc: NewDoc) => void;
  removeDoc: (tabId: string) => void;
  patchDoc: (tabId: string, patch: Partial<DocViewState>) => void;
  setZoom: (tabId: string, mode: ZoomMode, customScale?: number) => void;
  requestScroll: (tabId: string, page: number) => void;
  patchSearch: (tabId: string, patch: Partial<SearchState>) => void;
  setFormValue: (tabId: string, name: string, value: FormValue, markDirty?: boolean) => void;
  /** Sets several values as one step of the tab's edit history. */
  fillFormValues: (tabId: string, values: Readonly<Record<string, FormValue>>) => void;
  /** The form values as they stand, as an entry of the edit history for the named fields. */
  fieldEntry: (tabId: string, names: readonly string[]) => FieldEntry;
  /** Puts back the named fields' values of an entry, and its unsaved mark unless values were typed since. */
  restoreFormValues: (tabId: string, entry: FieldEntry) => void;
}

/** A search bar closed with nothing found: what a new or changed document starts with. */
export const CLOSED_SEARCH: SearchState = {
  open: false,
  query: '',
  matchesPerPage: [],
  totalMatches: 0,
  currentMatch: -1,
};

const formsUnsaved = (tabId: string) =>
  useAppStore.getState().tabs.find((tab) => tab.id === tabId)?.unsaved?.forms ?? false;

export const useDocStore = create<DocStore>()((set, get) => {
  /** Replaces one tab's entry with `change` of it; a tab without an entry is left alone. */
  const patchEntry = (tabId: string, change: (doc: DocViewState) => Partial<DocViewState>) =>
    set((s) => {
      const doc = s.docs[tabId];
      if (!doc) return s;
      return { docs: { ...s.docs, [tabId]: { ...doc, ...change(doc) } } };
    });

  return {
    docs: {},

    initDoc: (tabId, { pageCount, pageSizes, fileSize }) =>
      set((s) => ({
        docs: {
          ...s.docs,
          [tabId]: {
            pageCount,
            pageSizes,
            fileSize,
            zoomMode: 'fitPage',
            customScale: 1,
            effectiveScale: 1,
            currentPage: 1,
            scrollTop: 0,
            scrollRequest: null,
            search: CLOSED_SEARCH,
            version: 0,
            selectedPages: [],
            busy: false,
            scanned: false,
            scannedDismissed: false,
            ocrJobId: null,
            ocrProgress: null,
            formValues: {},
          },
        },
      })),

    removeDoc: (tabId) =>
      set((s) => {
        if (!Object.hasOwn(s.docs, tabId)) return s;
        const docs = { ...s.docs };
        delete docs[tabId];
        return { docs };
      }),

    patchDoc: (tabId, patch) => patchEntry(tabId, () => patch),

    setZoom: (tabId, zoomMode, customScale) =>
      patchEntry(tabId, (doc) => ({ zoomMode, customScale: customScale ?? doc.customScale })),

    requestScroll: (tabId, page) =>
      patchEntry(tabId, (doc) => ({
        scrollRequest: { page, nonce: (doc.scrollRequest?.nonce ?? 0) + 1 },
      })),

    patchSearch: (tabId, patch) =>
      patchEntry(tabId, (doc) => ({ search: { ...doc.search, ...patch } })),

    setFormValue: (tabId, name, value, markDirty = true) => {
      patchEntry(tabId, (doc) => ({ formValues: { ...doc.formValues, [name]: value } }));
      if (markDirty) {
        queueMicrotask(() => useAppStore.getState().markUnsaved(tabId, 'forms', true));
      }
    },

    fieldEntry: (tabId, names) => ({
      kind: 'fields',
      names,
      values: get().docs[tabId]?.formValues ?? {},
      unsaved: formsUnsaved(tabId),
    }),

    fillFormValues: (tabId, values) => {
      if (!get().docs[tabId] || Object.keys(values).length === 0) return;
      pushEntry(tabId, [get().fieldEntry(tabId, Object.keys(values))]);
      patchEntry(tabId, (doc) => ({ formValues: { ...doc.formValues, ...values } }));
      useAppStore.getState().markUnsaved(tabId, 'forms', true);
    },

    restoreFormValues: (tabId, entry) => {
      const current = get().docs[tabId]?.formValues;
      if (!current) return;
      const named = new Set(entry.names);
      const restored = { ...current };
      for (const name of named) {
        if (Object.hasOwn(entry.values, name)) restored[name] = entry.values[name]!;
        else delete restored[name];
      }
      // A value typed since the entry was taken has no step of its own: it stays unsaved.
      const typedSince = [...new Set([...Object.keys(current), ...Object.keys(entry.values)])].some(
        (name) => !named.has(name) && current[name] !== entry.values[name],
      );
      patchEntry(tabId, () => ({ formValues: restored }));
      useAppStore.getState().markUnsaved(tabId, 'forms', entry.unsaved || typedSince);
    },
  };
});

/**
 * What the picture of page `n` depends on: a picture drawn under one key stays
 * right for as long as the page has that key, so a page edit redraws only the
 * pages it changed.
 */
export function pagePictureKey(doc: Pick<DocViewState, 'version' | 'pageKeys'>, n: number): string {
  const keys = doc.pageKeys?.version === doc.version ? doc.pageKeys.keys : null;
  return keys?.[n - 1] ?? parsedPageKey(doc.version, n);
}
