// The window's one key handler: which command a key press means, and running
// it against the stores as they stand at the press.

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
import { keyName, type NamedKey } from '../ui/keys';

export type KeyCommand =
  | 'help'
  | 'escape'
  | 'open'
  | 'newBlank'
  | 'closeTab'
  | 'save'
  | 'saveAs'
  | 'print'
  | 'undo'
  | 'redo'
  | 'nextTab'
  | 'previousTab'
  | 'toggleTheme'
  | 'toggleSidebar'
  | 'toggleGrid'
  | 'fitPage'
  | 'zoomIn'
  | 'zoomOut'
  | 'find';

export interface KeyPress extends NamedKey {
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

const CTRL_KEYS: Record<string, KeyCommand> = {
  o: 'open',
  n: 'newBlank',
  w: 'closeTab',
  p: 'print',
  y: 'redo',
  d: 'toggleTheme',
  b: 'toggleSidebar',
  '0': 'fitPage',
  '=': 'zoomIn',
  '+': 'zoomIn',
  '-': 'zoomOut',
  f: 'find',
};

// Undo and redo in a text field belong to the field's own typing history.
const TEXT_FIELD_KEEPS: ReadonlySet<KeyCommand> = new Set(['undo', 'redo']);

/** The command of a key press, or null when the press is not the window's. */
export function keyCommand(press: KeyPress, inTextField: boolean): KeyCommand | null {
  const key = keyName(press).toLowerCase();
  if (key === 'f1') return 'help';
  if (key === 'escape') return 'escape';
  // A plain G shows or hides the page grid; typed into a field it is a letter.
  if (key === 'g' && !press.ctrlKey && !press.altKey) return inTextField ? null : 'toggleGrid';
  if (!press.ctrlKey || press.altKey) return null;
  let command: KeyCommand | undefined;
  if (key === 'z') command = press.shiftKey ? 'redo' : 'undo';
  else if (key === 's') command = press.shiftKey ? 'saveAs' : 'save';
  else if (key === 'tab') command = press.shiftKey ? 'previousTab' : 'nextTab';
  else command = CTRL_KEYS[key];
  if (!command) return null;
  if (inTextField && TEXT_FIELD_KEEPS.has(command)) return null;
  return command;
}

// Inputs without typing of their own: the window's keys still work over them.
const NOT_TYPED = new Set(['range', 'checkbox', 'radio', 'button', 'color']);

export function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    (target instanceof HTMLInputElement && !NOT_TYPED.has(target.type)) ||
    target instanceof HTMLTextAreaElement ||
    target.isContentEditable
  );
}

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

export function handleWindowKey(event: KeyboardEvent): void {
  const command = keyCommand(event, isTextField(event.target));
  if (command === null) return;
  if (command !== 'escape') event.preventDefault();
  runKeyCommand(command);
}
