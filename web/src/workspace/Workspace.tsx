import { FileDown } from 'lucide-react';
import { lazy, Suspense, useEffect, useState } from 'react';
import {
  AiSettingsDialog,
  BatchStampDialog,
  CalibrateDialog,
  HelpDialog,
  JsaBuilderDialog,
  MergeDialog,
  PackageBuilderDialog,
  PhotoReportDialog,
  SplitDialog,
  TemplateLibraryDialog,
  UnsavedChangesDialog,
} from './dialogs';
import { JobDialogs } from './JobDialogs';
import { phaseToNextTurn } from '../document/phases';
import { useAiStore } from '../stores/aiStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { StartPage } from '../start/StartPage';
import { TabStrip } from '../tabs/TabStrip';
import { PageNavigator } from '../toolbar/PageNavigator';
import { Toolbar } from '../toolbar/Toolbar';
import { GuidedTour } from '../tour/GuidedTour';
import { inFrameAfterNextPaint, loadOneFrameApart } from '../ui/afterPaint';
import { preloadable } from '../ui/preloadable';

// The document's view, sidebar and markup panel, with the renderer behind
// them, load with the first document or while the start page shows, whichever
// comes first.
const documentPane = preloadable(() => import('./DocumentPane').then((m) => m.DocumentPane));
const documentSidebar = preloadable(() =>
  import('../sidebar/DocumentSidebar').then((m) => m.DocumentSidebar),
);
const markupPanel = preloadable(() => import('../panels/MarkupPanel').then((m) => m.MarkupPanel));
const DocumentPane = documentPane.Component;
const DocumentSidebar = documentSidebar.Component;
const MarkupPanel = markupPanel.Component;
// The panel and the panes, which a new tab shows one frame after the other.
const loadTabViews = () =>
  Promise.all([markupPanel.preload(), documentPane.preload(), documentSidebar.preload()]);

export function warmUpDocumentView(): Promise<void> {
  // The text measure of markups comes alone, as the largest part, with the standard faces' metrics.
  return loadOneFrameApart([() => import('../fonts/measure'), loadTabViews]);
}
// The assistant, with its markdown renderer, loads the first time its panel opens.
const AiChatPanel = lazy(() =>
  import('../ai/AiChatPanel').then((m) => ({ default: m.AiChatPanel })),
);

function Centred({ text }: { text: string }) {
  return <div className="grid h-full flex-1 place-items-center text-ink-muted">{text}</div>;
}

interface TabViewsReady {
  panel: boolean;
  panes: boolean;
}

// The views that show after the toolbar's tools, in their order, by the phase each is measured under.
const STAGES = ['open: show the panel', 'open: show the view'];

/**
 * What of the left tab's views may show. One whose document has just arrived
 * shows its toolbar's tools first, then the markup panel, then the panes, each
 * in the frame after the one that painted what came before, and once the code
 * of the panel and the panes is loaded, so that no frame holds a paint and a
 * large mount together; one that goes takes them with it at once.
 */
function useTabViewsReady(leftShown: boolean): TabViewsReady {
  // How many of the stages are shown.
  const [stage, setStage] = useState(leftShown ? STAGES.length : 0);
  if (stage > 0 && !leftShown) setStage(0);
  useEffect(() => {
    const next = STAGES[stage];
    if (!leftShown || next === undefined) return;
    let current = true;
    // Code that failed to load is the boundaries' own to report.
    const code = loadTabViews().catch(() => undefined);
    void Promise.all([inFrameAfterNextPaint(), code]).then(() => {
      if (current) phaseToNextTurn(next, () => setStage(stage + 1));
    });
    return () => {
      current = false;
    };
  }, [leftShown, stage]);
  return { panel: leftShown && stage >= 1, panes: leftShown && stage >= 2 };
}

/** The panes, or the loading text, or the start page. */
function MainArea({ leftShown, panesReady }: { leftShown: boolean; panesReady: boolean }) {
  // Names, not the tab records: those change with every edit's unsaved mark.
  const leftTabName = useAppStore(
    (state) => state.tabs.find((tab) => tab.id === state.leftTabId)?.name,
  );
  const loadingName = useAppStore(
    (state) =>
      state.tabs.find(
        (tab) => (tab.id === state.leftTabId || tab.id === state.activeTabId) && tab.loading,
      )?.name,
  );
  const leftTabId = useAppStore((state) => state.leftTabId);
  const splitTabId = useAppStore((state) => state.splitTabId);
  const activeTabId = useAppStore((state) => state.activeTabId);
  const rightShown = useDocStore((state) =>
    splitTabId ? state.docs[splitTabId] !== undefined : false,
  );
  const focusPane = useAppStore((state) => state.focusPane);
  const sidebarOpen = useAppStore((state) => state.sidebarOpen);
  const activeShown = useDocStore((state) =>
    activeTabId ? state.docs[activeTabId] !== undefined : false,
  );

  if (leftTabId && leftTabName !== undefined && panesReady) {
    return (
      <Suspense fallback={<Centred text={`Loading ${leftTabName}…`} />}>
        {sidebarOpen && activeTabId && activeShown && (
          <DocumentSidebar key={`sidebar-${activeTabId}`} tabId={activeTabId} />
        )}
        <DocumentPane
          key={leftTabId}
          tabId={leftTabId}
          split={splitTabId !== null}
          focused={activeTabId === leftTabId}
          onFocus={() => focusPane('left')}
        />
        {splitTabId !== null && (
          <>
            <div className="w-px shrink-0 bg-edge" />
            {rightShown ? (
              <DocumentPane
                key={splitTabId}
                tabId={splitTabId}
                split
                focused={activeTabId === splitTabId}
                onFocus={() => focusPane('right')}
              />
            ) : (
              <Centred text="Loading…" />
            )}
          </>
        )}
      </Suspense>
    );
  }
  const pendingName = loadingName ?? (leftShown ? leftTabName : undefined);
  if (pendingName !== undefined) return <Centred text={`Loading ${pendingName}…`} />;
  return <StartPage />;
}

function DropOverlay() {
  return (
    <div className="pointer-events-none fixed inset-0 z-40 grid place-items-center border-2 border-dashed border-accent bg-black/40">
      <div className="flex items-center gap-3 rounded-xl border border-edge bg-surface-2 px-6 py-4 text-base font-semibold text-ink shadow-xl">
        <FileDown size={22} className="text-accent" />
        Drop to open
      </div>
    </div>
  );
}

export function Toast() {
  const toast = useAppStore((state) => state.toast);
  if (toast === null) return null;
  return (
    <div
      role="status"
      className="fixed bottom-10 left-1/2 z-50 max-w-[36rem] -translate-x-1/2 rounded-lg border border-edge bg-surface-2 px-4 py-2.5 text-ink shadow-xl"
    >
      {toast}
    </div>
  );
}

/** The workspace: tabs and toolbar over the panes, the status bar below. */
export function Workspace({ dragOver }: { dragOver: boolean }) {
  const activeTabId = useAppStore((state) => state.activeTabId);
  const activeShown = useDocStore((state) =>
    activeTabId ? state.docs[activeTabId] !== undefined : false,
  );
  const leftTabId = useAppStore((state) => state.leftTabId);
  const leftShown = useDocStore((state) =>
    leftTabId ? state.docs[leftTabId] !== undefined : false,
  );
  const ready = useTabViewsReady(leftShown);
  const panesReady = ready.panes;
  const aiPanelOpen = useAiStore((state) => state.panelOpen);
  const markupOpen = useAppStore((state) => state.markupOpen);
  return (
    <div className="flex h-full flex-col bg-surface-1 text-ink">
      <TabStrip />
      <Toolbar />
      <main className="flex min-h-0 flex-1">
        <MainArea leftShown={leftShown} panesReady={panesReady} />
        {markupOpen && !aiPanelOpen && activeTabId && activeShown && ready.panel && (
          <Suspense fallback={null}>
            <MarkupPanel />
          </Suspense>
        )}
        {aiPanelOpen && activeTabId && activeShown && (
          <Suspense fallback={null}>
            <AiChatPanel key={activeTabId} tabId={activeTabId} />
          </Suspense>
        )}
      </main>
      {activeTabId && activeShown && panesReady && (
        <PageNavigator key={activeTabId} tabId={activeTabId} />
      )}
      {dragOver && <DropOverlay />}
      <MergeDialog />
      <BatchStampDialog />
      <PhotoReportDialog />
      <PackageBuilderDialog />
      <JsaBuilderDialog />
      {activeTabId && activeShown && <SplitDialog tabId={activeTabId} />}
      <UnsavedChangesDialog />
      <HelpDialog />
      <CalibrateDialog />
      <AiSettingsDialog />
      <TemplateLibraryDialog />
      <GuidedTour />
      <JobDialogs />
      <Toast />
    </div>
  );
}
