// Records shared by the page's stores.

import type { UnsavedMarks } from './unsaved';

export type Theme = 'dark' | 'light';

/** One open document; `tabs` of the workspace keeps them in strip order. */
export interface Tab {
  /** "tab-" followed by a random UUID. */
  id: string;
  /** The file's full path; "" for a document made in the page until it is saved. */
  path: string;
  /** The name shown on the tab, with its extension. */
  name: string;
  /** True from the tab's creation until its document is shown. */
  loading: boolean;
  /** Unsaved changes, from `path` and `unsaved` (see `isUnsaved`); absent means none. */
  dirty?: boolean;
  /** How the tab's parts stand against what was last saved. */
  unsaved?: UnsavedMarks;
  /** True when the document carries a job-package manifest. */
  jobPackageManifest?: boolean;
  /** True when the file was opened with its password: the tab holds its decrypted content. */
  decrypted?: boolean;
}

export interface RecentFile {
  path: string;
  name: string;
  /** Milliseconds since the epoch. */
  openedAt: number;
}

/** The record of the key "settings", always written whole. */
export interface UiSettings {
  theme: Theme;
  sidebarOpen: boolean;
  sidebarWidth: number;
  markupOpen: boolean;
  hiddenTools: string[];
  collapsedSections: string[];
  gridVisible: boolean;
  gridSnap: boolean;
  highlightFields: boolean;
}

/** A pending request for a document's password. */
export interface PasswordPrompt {
  fileName: string;
  /** Answers the waiting open: the password, or null when the user cancels. */
  resolve: (password: string | null) => void;
}

/** A pending calibration request. */
export interface CalibrateRequest {
  tabId: string;
  page: number;
  /** x1, y1, x2, y2 in page points: the reference line. */
  line: [number, number, number, number];
  /** When an existing scale line is edited: its id, length and unit to prefill. */
  annotId?: string;
  realLength?: number;
  unit?: 'ft' | 'm';
}

export type PanelMode = 'markup' | 'forms';
export type SidebarTab = 'pages' | 'bookmarks' | 'layers' | 'comments';
export type PopoverRequest = 'stamp' | 'site' | null;

// The page graph's records, kept here so the edit history can hold them.

export interface CropBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface GraphPage {
  /** Index in the document as opened, or an id handed out for an inserted page. */
  id: number;
  rotation: number;
  /** The crop box as opened; absent on inserted pages. */
  baseCrop?: CropBox;
  /** The edited crop box. */
  crop?: CropBox;
}
