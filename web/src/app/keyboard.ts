// Carrying out the window's key commands against the stores as they stand at
// the press; which command a press means is in keyCommands.ts.

import { openFileDialog, newBlankPdf } from '../document/open';
import { RESTING_TOOL } from '../markup';
import { printDoc } from '../print/printDoc';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { useStampStore } from '../stores/stampStore';
import { requestCloseTab } from '../close/requestCloseTab';
import { zoomStep } from '../toolbar/zoom';
import { redo, saveDoc, saveDocAs, undo } from '../document/operations';
import type { KeyCommand } from './keyCommands';

function zoomActive(tabId: string, command: 'fitPage' | 'zoomIn' | 'zoomOut'): void {
  const docs = useDocStore.getState();
  if (command === 'fitPage') {
    docs.setZoom(tabId, 'fitPage');
    return;
  }
  const next = zoomStep(docs.docs[tabId]?.effectiveScale ?? 1, command === 'zoomIn' ? 1 : -1);
  if (next !== null) docs.setZoom(tabId, 'custom', next);
}

/** Carries the command out; Escape is the one command that keeps the key's default. */
export function runKeyCommand(command: KeyCommand): void {
  const app = useAppStore.getState();
  const annots = useAnnotStore.getState();
  const tabId = app.activeTabId;
  switch (command) {
    case 'help':
      app.setHelpOpen(true);
      return;
    case 'escape':
      if (app.helpOpen) {
        app.setHelpOpen(false);
      } else if (useStampStore.getState().placing) {
        useStampStore.getState().setPlacing(null);
      } else if (annots.tool !== RESTING_TOOL) {
        annots.setPresetDraft(null);
        annots.setTool(RESTING_TOOL);
      } else if (tabId !== null && pickedMarkup(annots, tabId)) {
        annots.setSelected(tabId, null);
      }
      return;
    case 'open':
      void openFileDialog();
      return;
    case 'newBlank':
      void newBlankPdf();
      return;
    case 'nextTab':
      app.activateNextTab(1);
      return;
    case 'previousTab':
      app.activateNextTab(-1);
      return;
    case 'toggleTheme':
      app.setTheme(app.theme === 'dark' ? 'light' : 'dark');
      return;
    case 'toggleSidebar':
      app.setSidebarOpen(!app.sidebarOpen);
      return;
    case 'toggleGrid':
      app.setGridVisible(!app.gridVisible);
      return;
  }
  if (tabId === null) return;
  switch (command) {
    case 'closeTab':
      void requestCloseTab(tabId);
      return;
    case 'save':
      void saveDoc(tabId);
      return;
    case 'saveAs':
      void saveDocAs(tabId);
      return;
    case 'print':
      void printDoc(tabId);
      return;
    case 'undo':
      void undo(tabId);
      return;
    case 'redo':
      void redo(tabId);
      return;
    case 'find':
      useDocStore.getState().patchSearch(tabId, { open: true });
      return;
    default:
      zoomActive(tabId, command);
  }
}
