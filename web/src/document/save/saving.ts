// Save, Save As and Flatten & Save As: a tab's bytes in the saved-PDF format,
// written whole through the host.

import { fieldNameOf, type Annot, type FormFieldAnnot } from '../../markup';
import { saveDialog, writeBytes } from '../../native';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { useDocStore, type FormValue } from '../../stores/docStore';
import { copyBytes } from '../copyBytes';
import { phase } from '../phases';
import { baseName, dottedFileName, errorText } from '../names';
import { sameGraph, type GraphPage } from '../pages/pageGraph';
import {
  currentBytes,
  currentGraph,
  fileBytesOf,
  getDocEntry,
  patchDocEntry,
  recordFileBytes,
  recordSavedGraph,
} from '../registry';
import { readWindowsFonts } from '../../fonts/windowsFontLoader';
import { restoreUnderWay } from '../restoreMarkups';
import type { EmbedOptions } from './embedAnnots';
import { runWriter } from '../writer/client';
import { NO_KEPT_MARKUPS } from './sidecarReading';
import { buffersOf } from '../writer/protocol';

const PDF_FILTERS = [{ name: 'PDF document', extensions: ['pdf'] }];

const app = () => useAppStore.getState();
const tabOf = (tabId: string) => app().tabs.find((tab) => tab.id === tabId);
const annotsOf = (tabId: string): readonly Annot[] => useAnnotStore.getState().annots[tabId] ?? [];
const formValuesOf = (tabId: string): Record<string, FormValue> =>
  useDocStore.getState().docs[tabId]?.formValues ?? {};

/** The document's own fields taken over as markups whose markup was deleted since: the save removes them. */
function removedFieldsOf(tabId: string, annots: readonly Annot[]): string[] {
  const held = new Set(
    annots.flatMap((annot) =>
      annot.type === 'formfield' && annot.nativeName ? [annot.nativeName] : [],
    ),
  );
  return (useAnnotStore.getState().adoptedFields[tabId] ?? []).filter((name) => !held.has(name));
}

/** What one save read from the tab, so that only that is recorded as saved. */
interface SaveSnapshot {
  bytes: Uint8Array;
  /** The tab's bytes the save was made from. */
  source: Uint8Array;
  annots: readonly Annot[];
  formValues: Record<string, FormValue>;
  graph: GraphPage[] | null;
}

/**
 * What a save wrote into a file that the next save's steps do not take back (they strip and redraw the markups,
 * but leave values and removed fields as they find them): the next save may build on that file only while it
 * sets every one of those values again and still removes those fields.
 */
const writtenToFile = new WeakMap<Uint8Array, { values: string[]; removedFields: string[] }>();

function canBuildOn(file: Uint8Array, formValues: Record<string, FormValue>, removed: string[]) {
  const written = writtenToFile.get(file);
  return (
    !written ||
    (written.values.every((name) => Object.hasOwn(formValues, name)) &&
      written.removedFields.every((name) => removed.includes(name)))
  );
}

/**
 * With `asUpdate`, a save over the file the tab holds is written as an update after the file's own bytes while they
 * still hold the tab's document; every other save is a whole, clean file.
 */
async function buildSnapshot(tabId: string, asUpdate = false): Promise<SaveSnapshot | null> {
  // A save right after opening would otherwise write the file without its saved markups.
  const restoring = restoreUnderWay(tabId);
  if (restoring) await restoring;
  const bytes = currentBytes(tabId);
  if (!bytes) return null;
  const annots = annotsOf(tabId);
  const formValues = formValuesOf(tabId);
  const graph = currentGraph(tabId);
  const entry = getDocEntry(tabId);
  const removedFields = removedFieldsOf(tabId, annots);
  const keepOldSidecar = entry?.sidecarUnreadable ?? false;
  // A kept unreadable sidecar keeps the file's native copies too, so a saved file has this save's copies in it.
  let file = asUpdate && !keepOldSidecar ? fileBytesOf(tabId) : null;
  if (file && !canBuildOn(file, formValues, removedFields)) file = null;
  const saved = await writeSavedBytes(
    file ?? bytes,
    annots,
    formValues,
    { keepOldSidecar, kept: entry?.keptMarkups ?? NO_KEPT_MARKUPS, removedFields },
    file !== null,
  );
  writtenToFile.set(saved, { values: Object.keys(formValues), removedFields });
  return { bytes: saved, source: bytes, annots, formValues, graph };
}

/** The saved-PDF format of these bytes, markups and values, written off the page's thread. */
export async function writeSavedBytes(
  bytes: Uint8Array,
  annots: readonly Annot[],
  formValues: Record<string, FormValue> = {},
  options: EmbedOptions = {},
  asUpdate = false,
): Promise<Uint8Array> {
  const fonts = await readWindowsFonts(annots, formValues);
  const copy = await phase('save: copy the bytes', () => copyBytes(bytes));
  return phase('save: write in the writer', () =>
    runWriter(
      'save',
      { bytes: copy, annots, formValues, options, fonts, asUpdate },
      buffersOf([copy, fonts]),
    ),
  );
}

/** The bytes Save writes, or null for a tab that is no longer open. */
export async function buildSaveBytes(tabId: string): Promise<Uint8Array | null> {
  return (await buildSnapshot(tabId))?.bytes ?? null;
}

/** Records what was written as saved, and as the file's bytes; anything changed meanwhile stays unsaved. */
function markSaved(tabId: string, snapshot: SaveSnapshot): void {
  recordSavedGraph(tabId, snapshot.graph);
  recordFileBytes(tabId, snapshot.bytes, snapshot.source);
  patchDocEntry(tabId, { replacedSinceSave: false });
  useAnnotStore.getState().markAnnotsSaved(tabId, snapshot.annots);
  const graphNow = currentGraph(tabId);
  const graphChanged =
    snapshot.graph !== null && graphNow !== null && !sameGraph(graphNow, snapshot.graph);
  app().markUnsaved(tabId, 'content', graphChanged);
  app().markUnsaved(tabId, 'forms', formValuesOf(tabId) !== snapshot.formValues);
}

function emptyRequiredFields(tabId: string): number {
  const values = formValuesOf(tabId);
  return annotsOf(tabId).filter((annot): annot is FormFieldAnnot => {
    if (annot.type !== 'formfield' || !annot.required) return false;
    const name = fieldNameOf(annot);
    const value = Object.hasOwn(values, name) ? values[name] : undefined;
    return String(value ?? '').trim() === '';
  }).length;
}

function warnRequiredFields(tabId: string): void {
  const n = emptyRequiredFields(tabId);
  if (n === 0) return;
  useDocStore.getState().patchDoc(tabId, { requiredNudge: Date.now() });
  app().showToast(
    `${n} required field${n === 1 ? ' is' : 's are'} empty (outlined in red) — saved anyway`,
  );
}

export async function saveDoc(tabId: string): Promise<void> {
  const tab = tabOf(tabId);
  if (!tab) return;
  warnRequiredFields(tabId);
  if (tab.path === '') {
    await saveDocAs(tabId);
    return;
  }
  try {
    const snapshot = await buildSnapshot(tabId, true);
    if (!snapshot) return;
    await phase('save: write the file', () => writeBytes(tab.path, snapshot.bytes));
    markSaved(tabId, snapshot);
    app().showToast(
      snapshot.annots.length > 0
        ? `Saved ${tab.name} — markups visible in any viewer, editable here`
        : `Saved ${tab.name}`,
    );
  } catch (error) {
    console.error('Save failed', error);
    app().showToast(`Save failed: ${errorText(error)}`);
  }
}

export async function saveDocAs(tabId: string): Promise<void> {
  const tab = tabOf(tabId);
  if (!tab) return;
  const path = await saveDialog({
    title: 'Save As',
    defaultPath: tab.path || dottedFileName(tab.name),
    filters: PDF_FILTERS,
  });
  if (path === null) return;
  try {
    const snapshot = await buildSnapshot(tabId);
    if (!snapshot) return;
    await writeBytes(path, snapshot.bytes);
    const name = baseName(path);
    app().updateTab(tabId, { path, name });
    markSaved(tabId, snapshot);
    app().addRecent({ path, name, openedAt: Date.now() });
    app().showToast(`Saved ${name}`);
  } catch (error) {
    console.error('Save failed', error);
    app().showToast(`Save failed: ${errorText(error)}`);
  }
}

/** "Plan.PDF" → "Plan (flattened).pdf"; a name without the ending is kept. */
export function flattenedName(name: string): string {
  return (name || 'document.pdf').replace(/\.pdf$/i, ' (flattened).pdf');
}

/** The bytes with the tab's markups drawn into the pages and its typed form values filled in. */
export async function drawnBytes(tabId: string, bytes: Uint8Array): Promise<Uint8Array> {
  const annots = annotsOf(tabId);
  const formValues = formValuesOf(tabId);
  const fonts = await readWindowsFonts(annots, formValues);
  const copy = await copyBytes(bytes);
  return runWriter('flatten', { bytes: copy, annots, formValues, fonts }, buffersOf([copy, fonts]));
}

export async function flattenAndSaveAs(tabId: string): Promise<void> {
  const tab = tabOf(tabId);
  if (!tab) return;
  const path = await saveDialog({
    title: 'Save Flattened Copy',
    defaultPath: flattenedName(tab.name),
    filters: PDF_FILTERS,
  });
  if (path === null) return;
  try {
    const restoring = restoreUnderWay(tabId);
    if (restoring) await restoring;
    const bytes = currentBytes(tabId);
    if (!bytes) return;
    await writeBytes(path, await drawnBytes(tabId, bytes));
    const name = baseName(path);
    app().addRecent({ path, name, openedAt: Date.now() });
    app().showToast(`Flattened copy saved: ${name} — original stays editable`);
  } catch (error) {
    console.error('Flatten failed', error);
    app().showToast(`Flatten failed: ${errorText(error)}`);
  }
}
