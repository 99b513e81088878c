import {
  Camera,
  Columns2,
  FilePlus,
  FilePlusCorner,
  FolderOpen,
  Hash,
  LayoutTemplate,
  Moon,
  Package,
  Scissors,
  Search,
  Settings,
  PenLine,
  RectangleEllipsis,
  Sparkles,
  Sun,
} from 'lucide-react';
import { memo } from 'react';
import { newBlankPdf, openFileDialog } from '../document/open';
import { BatchOcrButton, DocumentJobButtons } from '../jobs/JobButtons';
import { useAiStore } from '../stores/aiStore';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { InsertImageButton } from '../images/InsertImageButton';
import { PrintButton } from '../print/PrintButton';
import { PageEditButtons, BusyIndicator } from '../saving/PageEditButtons';
import { SaveButtons } from '../saving/SaveButtons';
import { UndoButtons } from '../saving/UndoButtons';
import { useBusy } from '../ui/useTabFlags';
import { ToolbarButton, ToolbarSeparator } from '../ui/ToolbarButton';

const ICON = 16;

function splitTitle(split: boolean, tabCount: number): string {
  if (split) return 'Close side-by-side view';
  if (tabCount >= 2) return 'View two documents side by side';
  return 'Side by side (open a second PDF first)';
}

/** Split and batch stamp, kept apart so that a tab turning busy re-renders these two and not the row. */
const WholeDocumentButtons = memo(function WholeDocumentButtons({ tabId }: { tabId: string }) {
  const busy = useBusy(tabId);
  const app = useAppStore.getState;
  return (
    <>
      <ToolbarButton
        title="Split document…"
        disabled={busy}
        onClick={() => app().setSplitOpen(true)}
      >
        <Scissors size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="Batch stamp & numbering… (FOR CONSTRUCTION, page numbers, Bates)"
        disabled={busy}
        onClick={() => app().setBatchStampOpen(true)}
      >
        <Hash size={ICON} />
      </ToolbarButton>
    </>
  );
});

/** The row of commands under the tab strip. */
export const Toolbar = memo(function Toolbar() {
  const activeTabId = useAppStore((state) => state.activeTabId);
  const theme = useAppStore((state) => state.theme);
  const tabCount = useAppStore((state) => state.tabs.length);
  const split = useAppStore((state) => state.splitTabId !== null);
  const shown = useDocStore((state) =>
    activeTabId ? state.docs[activeTabId] !== undefined : false,
  );
  const aiPanelOpen = useAiStore((state) => state.panelOpen);
  const markupOpen = useAppStore((state) => state.markupOpen && !aiPanelOpen);
  const panelMode = useAppStore((state) => state.panelMode);
  const app = useAppStore.getState;

  const toggleAiPanel = () => {
    const open = !useAiStore.getState().panelOpen;
    if (open) {
      app().setMarkupOpen(false);
      useAnnotStore.getState().setTool('select');
    }
    useAiStore.getState().setPanelOpen(open);
  };

  const togglePanel = (mode: 'markup' | 'forms') => {
    const open = !(app().markupOpen && app().panelMode === mode);
    if (open) {
      useAiStore.getState().setPanelOpen(false);
      app().setPanelMode(mode);
    }
    app().setMarkupOpen(open);
  };

  const openMerge = () => {
    const path = app().tabs.find((tab) => tab.id === activeTabId)?.path;
    if (path) app().addMergeFiles([path]);
    app().setMergeOpen(true);
  };

  return (
    <div className="flex h-12 shrink-0 items-center gap-0.5 border-b border-edge bg-surface-1 px-2">
      <ToolbarButton
        title="Open PDF (Ctrl+O)"
        label="Open"
        dataTour="open"
        onClick={() => void openFileDialog()}
      >
        <FolderOpen size={ICON} />
      </ToolbarButton>
      <ToolbarButton title="New blank PDF (Ctrl+N)" label="New" onClick={() => void newBlankPdf()}>
        <FilePlus size={ICON} />
      </ToolbarButton>
      <ToolbarButton title="Merge PDFs…" label="Merge" onClick={openMerge}>
        <FilePlusCorner size={ICON} />
      </ToolbarButton>
      <ToolbarButton title="Template Library…" onClick={() => app().setTemplatesOpen(true)}>
        <LayoutTemplate size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="New photo report…"
        label="Photos"
        onClick={() => app().setPhotoReportOpen(true)}
      >
        <Camera size={ICON} />
      </ToolbarButton>
      <ToolbarButton
        title="Package Builder… (job packets, photo packets, JSAs)"
        label="Package"
        onClick={() => app().setJobPackageOpen(true)}
      >
        <Package size={ICON} />
      </ToolbarButton>
      <BatchOcrButton />
      {shown && activeTabId && (
        <>
          <SaveButtons tabId={activeTabId} />
          <PrintButton tabId={activeTabId} />
          <ToolbarSeparator />
          <UndoButtons tabId={activeTabId} />
          <ToolbarSeparator />
          <PageEditButtons tabId={activeTabId} />
          <WholeDocumentButtons tabId={activeTabId} />
          <InsertImageButton tabId={activeTabId} />
          <DocumentJobButtons tabId={activeTabId} />
          <ToolbarSeparator />
          <ToolbarButton
            title={splitTitle(split, tabCount)}
            label="Split"
            active={split}
            disabled={!split && tabCount < 2}
            onClick={() => app().toggleSplitView()}
          >
            <Columns2 size={ICON} />
          </ToolbarButton>
          <ToolbarButton
            title="Find (Ctrl+F)"
            label="Find"
            onClick={() => useDocStore.getState().patchSearch(activeTabId, { open: true })}
          >
            <Search size={ICON} />
          </ToolbarButton>
          <ToolbarButton
            title="Markup tools"
            label="Markup"
            dataTour="markup"
            active={markupOpen && panelMode === 'markup'}
            onClick={() => togglePanel('markup')}
          >
            <PenLine size={ICON} />
          </ToolbarButton>
          <ToolbarButton
            title="Form builder (fillable text, checkbox, date, number fields)"
            label="Forms"
            dataTour="forms"
            active={markupOpen && panelMode === 'forms'}
            onClick={() => togglePanel('forms')}
          >
            <RectangleEllipsis size={ICON} />
          </ToolbarButton>
          <ToolbarButton
            title="AI assistant"
            label="AI"
            dataTour="ai"
            active={aiPanelOpen}
            onClick={toggleAiPanel}
          >
            <Sparkles size={ICON} />
          </ToolbarButton>
          <BusyIndicator tabId={activeTabId} />
        </>
      )}
      <div className="flex-1" />
      <ToolbarButton
        title={theme === 'dark' ? 'Light mode' : 'Dark mode'}
        onClick={() => app().setTheme(theme === 'dark' ? 'light' : 'dark')}
      >
        {theme === 'dark' ? <Sun size={ICON} /> : <Moon size={ICON} />}
      </ToolbarButton>
      <ToolbarButton title="Settings (F1)" onClick={() => app().setHelpOpen(true)}>
        <Settings size={ICON} />
      </ToolbarButton>
    </div>
  );
});
