// Native dialogs of the dialog plug-in. Each call returns when the user closes
// the dialog.

import { invoke } from './invoke';

export interface FileFilter {
  name: string;
  /** Without the dot: "pdf". */
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: FileFilter[];
  defaultPath?: string;
  title?: string;
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: FileFilter[];
  title?: string;
}

export type MessageKind = 'info' | 'warning' | 'error';
export type MessageButtons = 'Ok' | 'YesNo' | 'OkCancel';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  buttons?: MessageButtons;
}

/** The chosen path, the chosen paths (`multiple`), or null when cancelled. */
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { ...options });
}

/** The chosen path, or null when cancelled. */
export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { ...options });
}

/** Shows a message box; true only when the user chose Ok or Yes. */
export function message(text: string, options: MessageOptions = {}): Promise<boolean> {
  return invoke('plugin:dialog|message', { ...options, message: text });
}

/** A question with the buttons Yes and No; true only for Yes. */
export function ask(text: string, options: Omit<MessageOptions, 'buttons'> = {}): Promise<boolean> {
  return message(text, { ...options, buttons: 'YesNo' });
}
