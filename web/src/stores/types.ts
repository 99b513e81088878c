// Records shared by the page's stores.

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
  /** Unsaved changes; absent means none. */
  dirty?: boolean;
  /** True when the document carries a job-package manifest. */
  jobPackageManifest?: boolean;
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
