// The stored records of the workspace: how each is read back from application
// data. A missing record or field, or one of the wrong kind, takes its default,
// so a damaged file can never put a value of the wrong type into a store.

import type { RecentFile, Theme, UiSettings } from './types';

export const SETTINGS_KEY = 'settings';
export const RECENTS_KEY = 'recents';
export const TOUR_KEY = 'tour';
export const WIZARD_KEY = 'wizard';

export const MAX_RECENTS = 15;

export const DEFAULT_SETTINGS: UiSettings = {
  theme: 'dark',
  sidebarOpen: true,
  sidebarWidth: 168,
  markupOpen: true,
  hiddenTools: [],
  collapsedSections: [],
  gridVisible: false,
  gridSnap: true,
  highlightFields: true,
};

/** A plain JSON object, as a stored record or a record read from a file must be. */
export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const isTextList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((item) => typeof item === 'string');

function field<T>(
  record: Record<string, unknown>,
  key: string,
  fallback: T,
  ok: (v: unknown) => boolean,
): T {
  return Object.hasOwn(record, key) && ok(record[key]) ? (record[key] as T) : fallback;
}

const isBoolean = (v: unknown) => typeof v === 'boolean';

/** Stored values are taken unchanged (the width is not clamped here). */
export function settingsFromRecord(value: unknown): UiSettings {
  const record = isRecord(value) ? value : {};
  const d = DEFAULT_SETTINGS;
  return {
    theme: field<Theme>(record, 'theme', d.theme, (v) => v === 'dark' || v === 'light'),
    sidebarOpen: field(record, 'sidebarOpen', d.sidebarOpen, isBoolean),
    sidebarWidth: field(record, 'sidebarWidth', d.sidebarWidth, Number.isFinite),
    markupOpen: field(record, 'markupOpen', d.markupOpen, isBoolean),
    hiddenTools: field(record, 'hiddenTools', d.hiddenTools, isTextList),
    collapsedSections: field(record, 'collapsedSections', d.collapsedSections, isTextList),
    gridVisible: field(record, 'gridVisible', d.gridVisible, isBoolean),
    gridSnap: field(record, 'gridSnap', d.gridSnap, isBoolean),
    highlightFields: field(record, 'highlightFields', d.highlightFields, isBoolean),
  };
}

/** The settings part of a state, as written whole under "settings". */
export function settingsRecord(state: UiSettings): UiSettings {
  const { theme, sidebarOpen, sidebarWidth, markupOpen, hiddenTools, collapsedSections } = state;
  const { gridVisible, gridSnap, highlightFields } = state;
  return {
    theme,
    sidebarOpen,
    sidebarWidth,
    markupOpen,
    hiddenTools,
    collapsedSections,
    gridVisible,
    gridSnap,
    highlightFields,
  };
}

/** The entries that are whole recent-file records; anything else in the list is skipped. */
export function recentsFromRecord(value: unknown): RecentFile[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: unknown) =>
    isRecord(entry) &&
    typeof entry.path === 'string' &&
    typeof entry.name === 'string' &&
    typeof entry.openedAt === 'number'
      ? [{ path: entry.path, name: entry.name, openedAt: entry.openedAt }]
      : [],
  );
}

/** The `done` of a {done} record; false when there is none. */
export function doneFromRecord(value: unknown): boolean {
  return isRecord(value) && value.done === true;
}
