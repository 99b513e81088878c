import { FileDown } from 'lucide-react';
import { lazy, Suspense } from 'react';
import { AiSettingsDialog } from '../ai/AiSettingsDialog';
import { UnsavedChangesDialog } from '../close/UnsavedChangesDialog';
import { HelpDialog } from '../help/HelpDialog';
import { JobDialogs } from './JobDialogs';
import { useAiStore } from '../stores/aiStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { MergeDialog } from '../merge/MergeDialog';
import { MarkupPanel } from '../panels/MarkupPanel';
import { CalibrateDialog } from '../canvas/CalibrateDialog';
import { PackageBuilderDialog } from '../jobPackage/PackageBuilderDialog';
import { JsaBuilderDialog } from '../jsa/JsaBuilderDialog';
import { PhotoReportDialog } from '../photos/PhotoReportDialog';
import { SplitDialog } from '../split/SplitDialog';
import { BatchStampDialog } from '../stamping/BatchStampDialog';
import { StartPage } from '../start/StartPage';
import { TabStrip } from '../tabs/TabStrip';
import { TemplateLibraryDialog } from '../templates/TemplateLibraryDialog';
import { PageNavigator } from '../toolbar/PageNavigator';
import { Toolbar } from '../toolbar/Toolbar';
import { GuidedTour } from '../tour/GuidedTour';

// The document's view and sidebar, with the renderer behind them, load with the first document.
const DocumentPane = lazy(() =>
  import('./DocumentPane').then((m) => ({ default: m.DocumentPane })),
);
const DocumentSidebar = lazy(() =>
  import('../sidebar/DocumentSidebar').then((m) => ({ default: m.DocumentSidebar })),
);
// The assistant (with its markdown renderer) loads the first time its panel opens.
const AiChatPanel = lazy(() =>
  import('../ai/AiChatPanel').then((m) => ({ default: m.AiChatPanel })),
);

function Centred({ text }: { text: string }) {
  return <div className="grid h-full flex-1 place-items-center text-ink-muted">{text}</div>;
}

/** The panes, or the loading text, or the start page. */
function MainArea() {
  const tabs = useAppStore((state) => state.tabs);
  const leftTabId = useAppStore((state) => state.leftTabId);
  const splitTabId = useAppStore((state) => state.splitTabId);
  const activeTabId = useAppStore((state) => state.activeTabId);
  const leftShown = useDocStore((state) =>
    leftTabId ? state.docs[leftTabId] !== undefined : false,
  );
  const rightShown = useDocStore((state) =>
    splitTabId ? state.docs[splitTabId] !== undefined : false,
  );
  const focusPane = useAppStore((state) => state.focusPane);
  const sidebarOpen = useAppStore((state) => state.sidebarOpen);
  const activeShown = useDocStore((state) =>
    activeTabId ? state.docs[activeTabId] !== undefined : false,
  );

  const leftTab = tabs.find((tab) => tab.id === leftTabId);
  if (leftTab && leftShown) {
    return (
      <Suspense fallback={<Centred text={`Loading ${leftTab.name}…`} />}>
        {sidebarOpen && activeTabId && activeShown && (
          <DocumentSidebar key={`sidebar-${activeTabId}`} tabId={activeTabId} />
        )}
        <DocumentPane
          key={leftTab.id}
          tabId={leftTab.id}
          split={splitTabId !== null}
          focused={activeTabId === leftTab.id}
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
  const loading = tabs.find(
    (tab) => (tab.id === leftTabId || tab.id === activeTabId) && tab.loading,
  );
  if (loading) return <Centred text={`Loading ${loading.name}…`} />;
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
  const aiPanelOpen = useAiStore((state) => state.panelOpen);
  const markupOpen = useAppStore((state) => state.markupOpen);
  return (
    <div className="flex h-full flex-col bg-surface-1 text-ink">
      <TabStrip />
      <Toolbar />
      <main className="flex min-h-0 flex-1">
        <MainArea />
        {markupOpen && !aiPanelOpen && activeTabId && activeShown && <MarkupPanel />}
        {aiPanelOpen && activeTabId && activeShown && (
          <Suspense fallback={null}>
            <AiChatPanel key={activeTabId} tabId={activeTabId} />
          </Suspense>
        )}
      </main>
      {activeTabId && activeShown && <PageNavigator key={activeTabId} tabId={activeTabId} />}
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
