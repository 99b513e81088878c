// The workspace store: open tabs and the panes that show them, layout
// settings, recent files, dialog flags, requests one component leaves for
// another, and the one toast.

import { create } from 'zustand';
import { invoke, loadAppDataRecord, saveAppData } from '../native';
import {
  DEFAULT_SETTINGS,
  doneFromRecord,
  MAX_RECENTS,
  RECENTS_KEY,
  recentsFromRecord,
  SETTINGS_KEY,
  settingsFromRecord,
  settingsRecord,
  TOUR_KEY,
} from './records';
import { isUnsaved, type UnsavedMark } from './unsaved';
import type {
  CalibrateRequest,
  PanelMode,
  PasswordPrompt,
  PopoverRequest,
  RecentFile,
  SidebarTab,
  Tab,
  Theme,
  UiSettings,
} from './types';

export const SIDEBAR_MIN = 120;
export const SIDEBAR_MAX = 340;
export const TOAST_MS = 4000;

/** "tab-" followed by a random UUID. */
export function newTabId(): string {
  return `tab-${crypto.randomUUID()}`;
}

type DialogFlag =
  | 'helpOpen'
  | 'splitOpen'
  | 'compressOpen'
  | 'batchOcrOpen'
  | 'batchStampOpen'
  | 'protectOpen'
  | 'photoReportOpen'
  | 'jobPackageOpen'
  | 'jsaBuilderOpen'
  | 'templatesOpen'
  | 'confirmCloseOpen';

interface AppState extends UiSettings, Record<DialogFlag, boolean> {
  tabs: Tab[];
  activeTabId: string | null;
  leftTabId: string | null;
  splitTabId: string | null;
  recents: RecentFile[];
  panelMode: PanelMode;
  tabOrderMode: boolean;
  popoverRequest: PopoverRequest;
  mergeOpen: boolean;
  sidebarTab: SidebarTab;
  tourDone: boolean | null;
  tourOpen: boolean;
  calibrate: CalibrateRequest | null;
  gsPath: string | null;
  /** The password request the dialog shows. */
  passwordPrompt: PasswordPrompt | null;
  /** Requests waiting behind it, first in first out: each is asked in turn. */
  passwordQueue: PasswordPrompt[];
  mergeFiles: string[];
  toast: string | null;
}

interface AppActions {
  addTab: (tab: Tab) => void;
  updateTab: (id: string, patch: Partial<Omit<Tab, 'id'>>) => void;
  /** Sets one of the tab's unsaved marks; the tab's `dirty` follows. */
  markUnsaved: (id: string, mark: UnsavedMark, unsaved: boolean) => void;
  closeTab: (id: string) => void;
  setActiveTab: (id: string) => void;
  reorderTabs: (id: string, toIndex: number) => void;
  activateNextTab: (step: 1 | -1) => void;
  toggleSplitView: () => void;
  focusPane: (side: 'left' | 'right') => void;

  setTheme: (theme: Theme) => void;
  setSidebarOpen: (open: boolean) => void;
  setMarkupOpen: (open: boolean) => void;
  setGridVisible: (visible: boolean) => void;
  setGridSnap: (snap: boolean) => void;
  setHighlightFields: (on: boolean) => void;
  setSidebarWidth: (width: number, persist?: boolean) => void;
  setHiddenTools: (ids: readonly string[]) => void;
  toggleSection: (title: string) => void;

  setPanelMode: (mode: PanelMode) => void;
  setTabOrderMode: (on: boolean) => void;
  setSidebarTab: (tab: SidebarTab) => void;
  setPopoverRequest: (request: PopoverRequest) => void;
  setHelpOpen: (open: boolean) => void;
  setSplitOpen: (open: boolean) => void;
  setCompressOpen: (open: boolean) => void;
  setBatchOcrOpen: (open: boolean) => void;
  setBatchStampOpen: (open: boolean) => void;
  setProtectOpen: (open: boolean) => void;
  setPhotoReportOpen: (open: boolean) => void;
  setJobPackageOpen: (open: boolean) => void;
  setJsaBuilderOpen: (open: boolean) => void;
  setTemplatesOpen: (open: boolean) => void;
  setConfirmCloseOpen: (open: boolean) => void;
  openCalibrate: (request: CalibrateRequest) => void;
  closeCalibrate: () => void;
  setMergeOpen: (open: boolean) => void;
  addMergeFiles: (paths: readonly string[]) => void;
  setMergeFiles: (paths: readonly string[]) => void;

  addRecent: (entry: RecentFile) => void;
  startTour: () => void;
  endTour: () => void;

  promptPassword: (fileName: string) => Promise<string | null>;
  resolvePasswordPrompt: (password: string | null) => void;
  showToast: (text: string) => void;
  detectGhostscript: () => Promise<void>;
  hydrate: () => Promise<void>;
}

export type AppStore = AppState & AppActions;

const INITIAL_STATE: AppState = {
  ...DEFAULT_SETTINGS,
  tabs: [],
  activeTabId: null,
  leftTabId: null,
  splitTabId: null,
  recents: [],
  panelMode: 'markup',
  tabOrderMode: false,
  popoverRequest: null,
  helpOpen: false,
  mergeOpen: false,
  splitOpen: false,
  compressOpen: false,
  batchOcrOpen: false,
  sidebarTab: 'pages',
  batchStampOpen: false,
  protectOpen: false,
  photoReportOpen: false,
  jobPackageOpen: false,
  jsaBuilderOpen: false,
  templatesOpen: false,
  confirmCloseOpen: false,
  tourDone: null,
  tourOpen: false,
  calibrate: null,
  gsPath: null,
  passwordPrompt: null,
  passwordQueue: [],
  mergeFiles: [],
  toast: null,
};

let toastTimer: ReturnType<typeof setTimeout> | null = null;

/** The panes after tab `id` becomes the active one. */
function withDirty(tab: Tab): Tab {
  return { ...tab, dirty: isUnsaved(tab.path, tab.unsaved) };
}

function activation(state: AppState, id: string): Partial<AppState> {
  if (id === state.leftTabId || id === state.splitTabId) return { activeTabId: id };
  if (state.splitTabId !== null && state.activeTabId === state.splitTabId) {
    return { splitTabId: id, activeTabId: id };
  }
  return { leftTabId: id, activeTabId: id };
}

export const useAppStore = create<AppStore>()((set, get) => {
  const persistSettings = () => void saveAppData(SETTINGS_KEY, settingsRecord(get()));
  const setSetting = (patch: Partial<UiSettings>) => {
    set(patch);
    persistSettings();
  };
  const flag = (name: DialogFlag) => (open: boolean) => set({ [name]: open });

  return {
    ...INITIAL_STATE,

    addTab: (tab) =>
      set((s) => ({
        tabs: [...s.tabs, isUnsaved(tab.path, tab.unsaved) ? withDirty(tab) : tab],
        ...activation(s, tab.id),
      })),

    updateTab: (id, patch) =>
      set((s) =>
        s.tabs.some((tab) => tab.id === id)
          ? {
              tabs: s.tabs.map((tab) =>
                tab.id !== id
                  ? tab
                  : 'path' in patch && !('dirty' in patch)
                    ? withDirty({ ...tab, ...patch })
                    : { ...tab, ...patch },
              ),
            }
          : s,
      ),

    markUnsaved: (id, mark, unsaved) =>
      set((s) => {
        const tab = s.tabs.find((t) => t.id === id);
        if (!tab) return s;
        const next = withDirty({ ...tab, unsaved: { ...tab.unsaved, [mark]: unsaved } });
        if (next.dirty === tab.dirty && (tab.unsaved?.[mark] ?? false) === unsaved) return s;
        return { tabs: s.tabs.map((t) => (t.id === id ? next : t)) };
      }),

    closeTab: (id) =>
      set((s) => {
        const index = s.tabs.findIndex((tab) => tab.id === id);
        if (index < 0) return s;
        const tabs = s.tabs.filter((tab) => tab.id !== id);
        let { leftTabId, splitTabId, activeTabId } = s;
        if (id === splitTabId) splitTabId = null;
        if (id === leftTabId) {
          leftTabId = (tabs[index] ?? tabs[tabs.length - 1])?.id ?? null;
          if (leftTabId !== null && leftTabId === splitTabId) splitTabId = null;
        }
        if (activeTabId === id || !tabs.some((tab) => tab.id === activeTabId)) {
          activeTabId = leftTabId;
        }
        return { tabs, leftTabId, splitTabId, activeTabId };
      }),

    setActiveTab: (id) => set((s) => activation(s, id)),

    reorderTabs: (id, toIndex) =>
      set((s) => {
        const from = s.tabs.findIndex((tab) => tab.id === id);
        if (from < 0) return s;
        const to = Math.min(Math.max(0, Math.trunc(toIndex)), s.tabs.length - 1);
        if (to === from) return s;
        const tabs = s.tabs.filter((tab) => tab.id !== id);
        tabs.splice(to, 0, s.tabs[from]!);
        return { tabs };
      }),

    activateNextTab: (step) =>
      set((s) => {
        const count = s.tabs.length;
        const index = s.tabs.findIndex((tab) => tab.id === s.activeTabId);
        if (count < 2 || index < 0) return s;
        return activation(s, s.tabs[(index + step + count) % count]!.id);
      }),

    toggleSplitView: () =>
      set((s) => {
        if (s.splitTabId !== null) return { splitTabId: null, activeTabId: s.leftTabId };
        const other = s.tabs.find((tab) => tab.id !== s.leftTabId);
        return other ? { splitTabId: other.id } : s;
      }),

    focusPane: (side) =>
      set((s) => ({
        activeTabId: side === 'right' && s.splitTabId !== null ? s.splitTabId : s.leftTabId,
      })),

    setTheme: (theme) => setSetting({ theme }),
    setSidebarOpen: (sidebarOpen) => setSetting({ sidebarOpen }),
    setMarkupOpen: (markupOpen) => setSetting({ markupOpen }),
    setGridVisible: (gridVisible) => setSetting({ gridVisible }),
    setGridSnap: (gridSnap) => setSetting({ gridSnap }),
    setHighlightFields: (highlightFields) => setSetting({ highlightFields }),
    setSidebarWidth: (width, persist = false) => {
      set({ sidebarWidth: Math.min(SIDEBAR_MAX, Math.max(SIDEBAR_MIN, width)) });
      if (persist) persistSettings();
    },
    setHiddenTools: (ids) => setSetting({ hiddenTools: ids.filter((id) => id !== 'select') }),
    toggleSection: (title) => {
      const sections = get().collapsedSections;
      setSetting({
        collapsedSections: sections.includes(title)
          ? sections.filter((section) => section !== title)
          : [...sections, title],
      });
    },

    setPanelMode: (panelMode) => set({ panelMode }),
    setTabOrderMode: (tabOrderMode) => set({ tabOrderMode }),
    setSidebarTab: (sidebarTab) => set({ sidebarTab }),
    setPopoverRequest: (popoverRequest) => set({ popoverRequest }),
    setHelpOpen: flag('helpOpen'),
    setSplitOpen: flag('splitOpen'),
    setCompressOpen: flag('compressOpen'),
    setBatchOcrOpen: flag('batchOcrOpen'),
    setBatchStampOpen: flag('batchStampOpen'),
    setProtectOpen: flag('protectOpen'),
    setPhotoReportOpen: flag('photoReportOpen'),
    setJobPackageOpen: flag('jobPackageOpen'),
    setJsaBuilderOpen: flag('jsaBuilderOpen'),
    setTemplatesOpen: flag('templatesOpen'),
    setConfirmCloseOpen: flag('confirmCloseOpen'),
    openCalibrate: (calibrate) => set({ calibrate }),
    closeCalibrate: () => set({ calibrate: null }),
    setMergeOpen: (open) => set(open ? { mergeOpen: true } : { mergeOpen: false, mergeFiles: [] }),
    addMergeFiles: (paths) =>
      set((s) => {
        const added = paths.filter(
          (path, i) => !s.mergeFiles.includes(path) && paths.indexOf(path) === i,
        );
        return added.length > 0 ? { mergeFiles: [...s.mergeFiles, ...added] } : s;
      }),
    setMergeFiles: (paths) => set({ mergeFiles: [...paths] }),

    addRecent: (entry) => {
      const recents = [entry, ...get().recents.filter((r) => r.path !== entry.path)].slice(
        0,
        MAX_RECENTS,
      );
      set({ recents });
      void saveAppData(RECENTS_KEY, recents);
    },
    startTour: () => set({ tourOpen: true, helpOpen: false }),
    endTour: () => {
      set({ tourOpen: false, tourDone: true });
      // A damaged record holds nothing worth keeping; left in place it would start the tour at every run.
      void saveAppData(TOUR_KEY, { done: true }, { replaceUnreadable: true });
    },

    // One request is shown at a time; the others wait in order, so that
    // several protected files opened together are each asked for in turn.
    promptPassword: (fileName) =>
      new Promise<string | null>((resolve) => {
        const request: PasswordPrompt = { fileName, resolve };
        set((s) =>
          s.passwordPrompt === null
            ? { passwordPrompt: request }
            : { passwordQueue: [...s.passwordQueue, request] },
        );
      }),
    resolvePasswordPrompt: (password) => {
      const { passwordPrompt, passwordQueue } = get();
      const [next = null, ...rest] = passwordQueue;
      set({ passwordPrompt: next, passwordQueue: rest });
      passwordPrompt?.resolve(password);
    },

    showToast: (text) => {
      if (toastTimer !== null) clearTimeout(toastTimer);
      set({ toast: text });
      toastTimer = setTimeout(() => {
        toastTimer = null;
        set({ toast: null });
      }, TOAST_MS);
    },

    detectGhostscript: async () => {
      try {
        const path = await invoke('detect_ghostscript');
        set({ gsPath: typeof path === 'string' ? path : null });
      } catch {
        set({ gsPath: null });
      }
    },

    hydrate: async () => {
      const [settings, recents, tour] = await Promise.all([
        loadAppDataRecord(SETTINGS_KEY),
        loadAppDataRecord(RECENTS_KEY),
        loadAppDataRecord(TOUR_KEY),
      ]);
      set({
        ...settingsFromRecord(settings.value),
        recents: recentsFromRecord(recents.value),
        tourDone: doneFromRecord(tour.value),
      });
    },
  };
});
