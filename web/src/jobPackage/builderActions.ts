// What the Package Builder's controls do: documents and templates added, a package type chosen, a package tab
// read back for re-editing, and the build.

import { errorText } from '../document/names';
import { docReader, getDocEntry } from '../document/registry';
import { loadKit } from '../kit/companyKit';
import { openDialog } from '../native';
import { readPdfManifest, type ManifestReading, type PackageType } from '../packages/manifest';
import { useAppStore } from '../stores/appStore';
import { listAllTemplates, MY_TEMPLATES, type TemplateEntry } from '../templates/library';
import { buildJobPackage, PackageBuildStopped } from './buildPackage';
import { builder, patchBuilder, updateDocuments, usePackageBuilder } from './builderStore';
import { wasBuiltHere } from './builtHere';
import { outputName, PACKAGE_TYPE_GUIDE, withItemPaths, type PackageItem } from './items';
import {
  markUnavailable,
  restoreFromManifest,
  withoutUnavailableMark,
  type RestoredPackage,
} from './restore';

const toast = (text: string) => useAppStore.getState().showToast(text);

function addDocumentPaths(paths: readonly string[]): void {
  updateDocuments((documents) => withItemPaths(documents, paths, 'pdf'));
  patchBuilder({ view: 'documents' });
}

export async function addPdfs(): Promise<void> {
  const chosen = await openDialog({
    title: 'Add PDFs',
    multiple: true,
    filters: [{ name: 'PDF documents', extensions: ['pdf'] }],
  });
  if (chosen === null) return;
  addDocumentPaths(Array.isArray(chosen) ? chosen : [chosen]);
}

/** The active tab's path when it is a saved PDF, else null. */
export function currentTabPdfPath({ tabs, activeTabId } = useAppStore.getState()): string | null {
  const path = tabs.find((tab) => tab.id === activeTabId)?.path ?? '';
  return path.toLowerCase().endsWith('.pdf') ? path : null;
}

export function addCurrentTab(): void {
  const path = currentTabPdfPath();
  if (path) addDocumentPaths([path]);
}

export function addTemplate(template: TemplateEntry): void {
  addDocumentPaths([template.path]);
  updateDocuments((documents) =>
    documents.map((doc) => (doc.path === template.path ? { ...doc, label: template.name } : doc)),
  );
}

export const savedTemplates = (templates: readonly TemplateEntry[]) =>
  templates.filter((template) => template.category === MY_TEMPLATES);

/** A package type, or "jsa", which leaves for the JSA Builder. */
export function choosePackageType(type: PackageType | 'jsa'): void {
  if (type === 'jsa') {
    // The JSA is a form of its own, with its own builder.
    useAppStore.getState().setJobPackageOpen(false);
    useAppStore.getState().setJsaBuilderOpen(true);
    return;
  }
  const { meta } = builder();
  patchBuilder({
    meta: { ...meta, packageType: type },
    options: { ...PACKAGE_TYPE_GUIDE[type].options },
  });
}

/** A restored photo the board shows already, as the same photo of the same file, keeps the preview made for it. */
function withShownPreviews(photos: PackageItem[]): PackageItem[] {
  const shown = new Map(builder().photos.map((photo) => [photo.id, photo]));
  return photos.map((photo) => {
    const before = shown.get(photo.id);
    if (!before?.previewUrl || before.path !== photo.path || photo.unavailable) return photo;
    const preview: PackageItem = { ...photo, previewUrl: before.previewUrl };
    if (before.hasGps !== undefined) preview.hasGps = before.hasGps;
    if (before.takenAt !== undefined) preview.takenAt = before.takenAt;
    return preview;
  });
}

async function applyRestored(
  tabId: string,
  restored: RestoredPackage,
  builtHere: boolean,
): Promise<void> {
  const [documents, photos] = await Promise.all([
    markUnavailable(restored.documents, builtHere),
    markUnavailable(restored.photos, builtHere),
  ]);
  if (!stillOn(tabId)) return;
  const kept = withShownPreviews(photos);
  const keptUrls = new Set(kept.map((photo) => photo.previewUrl));
  for (const photo of builder().photos) {
    if (photo.previewUrl && !keptUrls.has(photo.previewUrl)) URL.revokeObjectURL(photo.previewUrl);
  }
  patchBuilder({
    meta: restored.meta,
    options: restored.options,
    documents,
    photos: kept,
    replaceTabId: tabId,
    builtHere,
    view: 'photos',
    foreign: null,
  });
}

/** The kept state's unavailable items looked at again: a file that is back is used again. */
async function recheckUnavailable(tabId: string): Promise<void> {
  const { documents, photos, builtHere } = builder();
  const marked = [...documents, ...photos].filter((item) => item.unavailable);
  if (marked.length === 0) return;
  const judged = await markUnavailable(marked, builtHere);
  const back = new Set(judged.filter((item) => !item.unavailable).map((item) => item.id));
  if (back.size === 0 || !stillOn(tabId)) return;
  // Lists the user changed meanwhile keep their changes: only the marks of the items that are back go.
  const unmarked = (items: PackageItem[]) =>
    items.map((item) => (back.has(item.id) ? withoutUnavailableMark(item) : item));
  patchBuilder({ documents: unmarked(builder().documents), photos: unmarked(builder().photos) });
}

const stillOn = (tabId: string) =>
  useAppStore.getState().jobPackageOpen && useAppStore.getState().activeTabId === tabId;

/**
 * Reads the active package tab's manifest back, unless the builder already holds that tab's package with what
 * was typed since its last build. A package built here is restored at once; one from anywhere else waits for
 * the user's word before any file it names is looked at.
 */
export async function readActivePackage(): Promise<void> {
  const { tabs, activeTabId } = useAppStore.getState();
  const tab = tabs.find((candidate) => candidate.id === activeTabId);
  if (!tab || !getDocEntry(tab.id)) {
    patchBuilder({ foreign: null });
    return;
  }
  if (builder().replaceTabId === tab.id) {
    await recheckUnavailable(tab.id);
    return;
  }
  // Read without waiting for the tab's package mark, which a newly opened tab gets only after its first pages
  // are drawn; a tab not marked yet whose list is not there, or not readable, is taken for no package.
  const marked = tab.jobPackageManifest === true;
  const read = await docReader(tab.id)(readPdfManifest).catch((): { value: ManifestReading } => ({
    value: marked ? { kind: 'unreadable', reason: 'the PDF could not be read' } : { kind: 'none' },
  }));
  if (!read || !stillOn(tab.id)) return;
  const reading = read.value;
  if (!marked && reading.kind !== 'manifest') {
    patchBuilder({ foreign: null });
    return;
  }
  if (reading.kind !== 'manifest') {
    // The tab was marked as a package when it opened, so its contents list is there but does not read.
    const reason =
      reading.kind === 'unreadable' ? reading.reason : 'it could not be found again in the file';
    toast(`Could not read this package's contents list: ${reason}`);
    return;
  }
  const { manifest } = reading;
  const restored = restoreFromManifest(manifest);
  if (await wasBuiltHere(manifest)) {
    await applyRestored(tab.id, restored, true);
  } else if (stillOn(tab.id)) {
    patchBuilder({ foreign: { tabId: tab.id, restored } });
  }
}

export async function confirmForeignPackage(): Promise<void> {
  const { foreign } = builder();
  if (foreign && stillOn(foreign.tabId))
    await applyRestored(foreign.tabId, foreign.restored, false);
}

/** What opening the dialog does: the kit's author and the templates. */
export async function openBuilder(): Promise<void> {
  const kit = await loadKit();
  if (builder().meta.preparedBy === '') {
    patchBuilder({ meta: { ...builder().meta, preparedBy: kit.authorName } });
  }
  patchBuilder({ templates: await listAllTemplates() });
}

const removedMarkupsNote = (count: number) =>
  count === 0
    ? ''
    : `. ${count === 1 ? '1 markup was' : `${count} markups were`} on pages no longer in the package and removed`;

export async function buildPackage(): Promise<void> {
  const state = builder();
  if (state.building) return;
  const replacing = state.replaceTabId;
  const name = outputName(state.meta);
  let opened = false;
  patchBuilder({ building: true, buildStatus: 'Starting…', buildStopRequested: false });
  const stop = new AbortController();
  const unsubscribe = usePackageBuilder.subscribe((now) => {
    if (now.buildStopRequested) stop.abort();
  });
  try {
    const { markupsRemoved } = await buildJobPackage({
      meta: state.meta,
      items: [...state.documents, ...state.photos],
      options: state.options,
      replaceTabId: replacing,
      onOutputTab: (tabId) => {
        opened = true;
        patchBuilder({ replaceTabId: tabId, builtHere: true });
      },
      onProgress: (buildStatus) => patchBuilder({ buildStatus }),
      // The dialog goes before the package shows, so that its closing and the tab's first drawing are two
      // frames rather than one long one.
      onBuilt: () => useAppStore.getState().setJobPackageOpen(false),
      signal: stop.signal,
    });
    if (opened) {
      toast(
        replacing
          ? `Job package updated: ${name}${removedMarkupsNote(markupsRemoved)}`
          : `Job package opened: ${name}`,
      );
    }
  } catch (error) {
    toast(
      error instanceof PackageBuildStopped
        ? 'Package build stopped'
        : `Package failed: ${errorText(error)}`,
    );
  } finally {
    unsubscribe();
    patchBuilder({ building: false, buildStatus: null, buildStopRequested: false });
  }
}
