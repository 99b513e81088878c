// The user's libraries that outlive documents, and the one stamp waiting to
// be placed on a page. Each action changes the list at once and then stores
// it in the background. Several windows may edit the same library, each with
// its own copy: a write first takes in what is stored now and applies the
// action's edit to that, so no window drops another's additions.

import { create } from 'zustand';
import { loadAppDataRecord, saveAppData } from '../native';
import { useAppStore } from './appStore';
import {
  LIBRARY_KEYS,
  libraryFromRecord,
  MAX_RECENT_STAMPS,
  type LibraryField,
  type LibraryLists,
  type PlacingStamp,
  type SavedSignature,
  type SavedStamp,
  type SitePreset,
} from './libraries';

export interface StampState extends LibraryLists {
  placing: PlacingStamp | null;
  hydrate: () => Promise<void>;
  setPlacing: (placing: PlacingStamp | null) => void;
  addStamp: (stamp: SavedStamp) => void;
  renameStamp: (id: string, name: string) => void;
  deleteStamp: (id: string) => void;
  addSignature: (signature: SavedSignature) => void;
  deleteSignature: (id: string) => void;
  touchRecent: (key: string) => void;
  addSitePreset: (preset: SitePreset) => void;
  updateSitePreset: (id: string, patch: Partial<Omit<SitePreset, 'id'>>) => void;
  deleteSitePreset: (id: string) => void;
}

type Edit<F extends LibraryField> = (list: LibraryLists[F]) => LibraryLists[F];

const LIBRARY_NAMES: Readonly<Record<LibraryField, string>> = {
  stamps: 'stamps',
  signatures: 'signatures',
  recentStamps: 'recent stamps',
  sitePresets: 'site presets',
};

export const unreadableLibrariesText = (names: readonly string[]) =>
  `Could not read your saved ${names.join(', ')}: the stored copy is kept as it is, and changes to it are not saved`;

// Writes of one key run one after another, in the order of the actions.
const queues = new Map<LibraryField, Promise<void>>();
const pending = new Map<LibraryField, number>();
// Told once per page: a library whose stored document could not be read.
let unreadableTold = false;

export const withoutId =
  <T extends { id: string }>(id: string) =>
  (list: T[]) =>
    list.filter((entry) => entry.id !== id);

export const appended =
  <T extends { id: string }>(entry: T) =>
  (list: T[]) => [...list.filter((other) => other.id !== entry.id), entry];

export const recentFirst = (key: string) => (list: string[]) =>
  [key, ...list.filter((other) => other !== key)].slice(0, MAX_RECENT_STAMPS);

export const useStampStore = create<StampState>((set, get) => {
  /** Changes the list now, and stores the same edit applied to what is stored by then. */
  function change<F extends LibraryField>(field: F, edit: Edit<F>): void {
    set({ [field]: edit(get()[field]) } as Partial<StampState>);
    pending.set(field, (pending.get(field) ?? 0) + 1);
    const previous = queues.get(field) ?? Promise.resolve();
    const next = previous.then(async () => {
      const key = LIBRARY_KEYS[field];
      const record = await loadAppDataRecord(key);
      const left = (pending.get(field) ?? 1) - 1;
      pending.set(field, left);
      // An unreadable document is kept; the change lives in this page only.
      if (record.status === 'unreadable') return;
      const merged = edit(libraryFromRecord(field, record.value));
      await saveAppData(key, merged);
      // Later edits of the list are still on their way: they bring theirs.
      if (left === 0) set({ [field]: merged } as Partial<StampState>);
    });
    queues.set(field, next);
  }

  return {
    stamps: [],
    signatures: [],
    recentStamps: [],
    sitePresets: libraryFromRecord('sitePresets', null),
    placing: null,

    hydrate: async () => {
      await Promise.all([...queues.values()]);
      const fields = Object.keys(LIBRARY_KEYS) as LibraryField[];
      const records = await Promise.all(
        fields.map((field) => loadAppDataRecord(LIBRARY_KEYS[field])),
      );
      const lists: Partial<LibraryLists> = {};
      const unreadable: string[] = [];
      fields.forEach((field, i) => {
        const record = records[i]!;
        if (record.status === 'unreadable') unreadable.push(LIBRARY_NAMES[field]);
        Object.assign(lists, { [field]: libraryFromRecord(field, record.value) });
      });
      set(lists);
      if (unreadable.length > 0 && !unreadableTold) {
        unreadableTold = true;
        useAppStore.getState().showToast(unreadableLibrariesText(unreadable));
      }
    },

    setPlacing: (placing) => set({ placing }),

    addStamp: (stamp) => change('stamps', appended(stamp)),
    renameStamp: (id, name) =>
      change('stamps', (list) =>
        list.map((stamp) => (stamp.id === id ? { ...stamp, name } : stamp)),
      ),
    deleteStamp: (id) => {
      change('stamps', withoutId(id));
      change('recentStamps', (list) => list.filter((key) => key !== `img:${id}`));
    },
    addSignature: (signature) => change('signatures', appended(signature)),
    deleteSignature: (id) => change('signatures', withoutId(id)),
    touchRecent: (key) => change('recentStamps', recentFirst(key)),
    addSitePreset: (preset) => change('sitePresets', appended(preset)),
    updateSitePreset: (id, patch) =>
      change('sitePresets', (list) =>
        list.map((preset) => (preset.id === id ? { ...preset, ...patch } : preset)),
      ),
    deleteSitePreset: (id) => change('sitePresets', withoutId(id)),
  };
});
