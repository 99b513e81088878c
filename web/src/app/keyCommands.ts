// What a key press means to the window. Pure, and light enough for the first
// script: the window's key handler blocks a key's default at the press, before
// the stores and documents that carry the command out have loaded.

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
