// The two template lists: the built-in templates beside the program and the user's own ("My Templates"),
// whose files live in the host's user templates folder and whose names and order the page keeps itself.

import { writeSavedBytes } from '../document/save/saving';
import { currentBytes } from '../document/registry';
import { sanitizeFileName } from '../document/names';
import { invoke, loadAppData, saveAppData } from '../native';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { writeBytes } from '../native';

export interface TemplateEntry {
  file: string;
  name: string;
  category: string;
  path: string;
}

export const MY_TEMPLATES = 'My Templates';
const USER_TEMPLATES_KEY = 'user-templates';

interface UserTemplate {
  file: string;
  name: string;
}

/** The same rule the host applies before it deletes: a name that stays inside the templates folder. */
function isPlainFileName(file: string): boolean {
  return file !== '' && !/[/\\]/.test(file) && !/^\.{1,2}$/.test(file) && !/^[A-Za-z]:/.test(file);
}

/** The stored list; entries of the wrong shape, or naming a file outside the folder, are not shown. */
async function readUserTemplates(): Promise<UserTemplate[]> {
  const stored = await loadAppData(USER_TEMPLATES_KEY);
  const list = (stored as { templates?: unknown } | null)?.templates;
  if (!Array.isArray(list)) return [];
  return list.filter(
    (entry): entry is UserTemplate =>
      typeof entry === 'object' &&
      entry !== null &&
      typeof (entry as UserTemplate).file === 'string' &&
      typeof (entry as UserTemplate).name === 'string' &&
      isPlainFileName((entry as UserTemplate).file),
  );
}

function writeUserTemplates(templates: UserTemplate[]): Promise<void> {
  return saveAppData(USER_TEMPLATES_KEY, { templates });
}

export async function listBuiltInTemplates(): Promise<TemplateEntry[]> {
  try {
    return await invoke<TemplateEntry[]>('list_templates');
  } catch (error) {
    console.error('Could not list the built-in templates', error);
    return [];
  }
}

async function userTemplatesDir(): Promise<string | null> {
  try {
    return await invoke<string>('user_templates_dir');
  } catch (error) {
    console.error('Could not find the user templates folder', error);
    return null;
  }
}

export async function listUserTemplates(): Promise<TemplateEntry[]> {
  const [folder, stored] = await Promise.all([userTemplatesDir(), readUserTemplates()]);
  if (folder === null) return [];
  return stored.map(({ file, name }) => ({
    file,
    name,
    category: MY_TEMPLATES,
    path: `${folder}/${file}`,
  }));
}

/** My Templates first, then the built-in ones; both lists are asked at once. */
export async function listAllTemplates(): Promise<TemplateEntry[]> {
  const [user, builtIn] = await Promise.all([listUserTemplates(), listBuiltInTemplates()]);
  return [...user, ...builtIn];
}

/** The document's name without the characters a file name cannot hold, made unique by the time. */
export function userTemplateFileName(documentName: string, now = Date.now()): string {
  return `${sanitizeFileName(documentName)}-${now.toString(36)}.pdf`;
}

const displayName = (tabName: string) => tabName.replace(/\.pdf$/i, '');

/**
 * Saves the active tab's document into My Templates, its markups embedded as Save embeds them (typed form
 * values stay out); answers the display name, or null without an active document.
 */
export async function addActiveDocumentToLibrary(): Promise<string | null> {
  const { tabs, activeTabId } = useAppStore.getState();
  const tab = tabs.find((candidate) => candidate.id === activeTabId);
  const bytes = tab ? currentBytes(tab.id) : null;
  if (!tab || !bytes) return null;
  const name = displayName(tab.name);
  const annots = useAnnotStore.getState().annots[tab.id] ?? [];
  const template = annots.length > 0 ? await writeSavedBytes(bytes, annots) : bytes;
  const folder = await invoke<string>('user_templates_dir');
  const file = userTemplateFileName(name);
  await writeBytes(`${folder}/${file}`, template);
  await writeUserTemplates([...(await readUserTemplates()), { file, name }]);
  return name;
}

/** Removes the file (a failure is only logged) and every entry naming it. */
export async function deleteUserTemplate(file: string): Promise<void> {
  try {
    await invoke('delete_user_template', { file });
  } catch (error) {
    console.error('Could not delete the template file', error);
  }
  const kept = (await readUserTemplates()).filter((entry) => entry.file !== file);
  await writeUserTemplates(kept);
}
