// The photo board's work on files and the AI: photos added, previews made, captions written and pairs matched.

import { isAiConfigured } from '../ai/client';
import { errorText, counted } from '../document/names';
import { openDialog, readFileBytes } from '../native';
import { aiPairPhotos } from '../photos/aiPairing';
import { captionPhoto, captionPhotoPair, type CaptionContext } from '../photos/captions';
import { autoPairPhotos } from '../photos/pairing';
import { photoMeta } from '../photos/photoImport';
import { useAppStore } from '../stores/appStore';
import { applyPhotoPairing, captionTasks, type CaptionTask } from './board';
import { builder, patchBuilder, updatePhotos } from './builderStore';
import { packageTypeLabel, withItemPaths, type PackageItem } from './items';
import { photoCopy } from './photoCopies';

const toast = (text: string) => useAppStore.getState().showToast(text);

const CAPTIONS_AT_ONCE = 3;

export async function addPhotos(): Promise<void> {
  const chosen = await openDialog({
    title: 'Add photos',
    multiple: true,
    filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg'] }],
  });
  if (chosen === null) return;
  updatePhotos((photos) =>
    withItemPaths(photos, Array.isArray(chosen) ? chosen : [chosen], 'photo'),
  );
  patchBuilder({ view: 'photos' });
}

const needsPreview = (photo: PackageItem) =>
  !photo.previewUrl && !photo.previewFailed && !photo.unavailable;

async function previewOf(photo: PackageItem): Promise<Partial<PackageItem>> {
  try {
    const copy = await photoCopy(photo.path);
    const small = await readFileBytes(copy.previewPath);
    const meta = photoMeta(copy);
    const preview: Partial<PackageItem> = {
      previewUrl: URL.createObjectURL(new Blob([small], { type: 'image/jpeg' })),
      hasGps: meta.lat !== undefined,
    };
    if (meta.takenAt !== undefined) preview.takenAt = meta.takenAt;
    return preview;
  } catch (error) {
    console.error('No preview for', photo.path, error);
    return { previewFailed: true };
  }
}

// Each preview waits mostly on the host's decode, so one is kept going per processor; the results reach the
// board together, every tenth of a second at most, so a large board is not drawn again for every photo.
const PREVIEWS_AT_ONCE = Math.max(2, Math.min(8, globalThis.navigator?.hardwareConcurrency || 4));
const PREVIEW_FLUSH_MS = 100;

const previewsInHand = new Set<string>();
const previewsMade = new Map<string, Partial<PackageItem>>();
let previewLanes = 0;
let flushTimer: ReturnType<typeof setTimeout> | undefined;

function flushPreviews(): void {
  clearTimeout(flushTimer);
  flushTimer = undefined;
  if (previewsMade.size === 0) return;
  const made = new Map(previewsMade);
  previewsMade.clear();
  const present = new Set(builder().photos.map((photo) => photo.id));
  // A photo removed while its preview was made gives its picture back at once.
  for (const [id, result] of made) {
    if (!present.has(id) && result.previewUrl) URL.revokeObjectURL(result.previewUrl);
  }
  updatePhotos((photos) =>
    photos.map((photo) => {
      const result = made.get(photo.id);
      return result && needsPreview(photo) ? { ...photo, ...result } : photo;
    }),
  );
  for (const id of made.keys()) previewsInHand.delete(id);
}

async function previewLane(): Promise<void> {
  try {
    for (;;) {
      const next = builder().photos.find(
        (photo) => needsPreview(photo) && !previewsInHand.has(photo.id),
      );
      if (!next) return;
      previewsInHand.add(next.id);
      previewsMade.set(next.id, await previewOf(next));
      flushTimer ??= setTimeout(flushPreviews, PREVIEW_FLUSH_MS);
    }
  } finally {
    previewLanes--;
  }
}

/** Makes the previews the list lacks, several at a time, until none is missing. */
export async function makePreviews(): Promise<void> {
  const waiting = builder().photos.filter(
    (photo) => needsPreview(photo) && !previewsInHand.has(photo.id),
  ).length;
  const start = Math.min(waiting, PREVIEWS_AT_ONCE - previewLanes);
  previewLanes += Math.max(0, start);
  await Promise.all(Array.from({ length: start }, previewLane));
  if (previewLanes === 0) flushPreviews();
}

function captionContext(): CaptionContext {
  const { meta } = builder();
  const context: CaptionContext = { packageLabel: packageTypeLabel(meta.packageType) };
  if (meta.jobName.trim()) context.jobName = meta.jobName.trim();
  if (meta.jobAddress.trim()) context.jobAddress = meta.jobAddress.trim();
  return context;
}

/** Sets the caption only where the photo still has none: what the user typed meanwhile wins. */
function setCaption(id: string, caption: string): void {
  if (caption === '') return;
  updatePhotos((photos) =>
    photos.map((photo) =>
      photo.id === id && (photo.caption ?? '').trim() === '' ? { ...photo, caption } : photo,
    ),
  );
}

async function runCaptionTask(task: CaptionTask, context: CaptionContext): Promise<void> {
  if (task.kind === 'pair') {
    const { before, after } = await captionPhotoPair(task.before.path, task.after.path, context);
    setCaption(task.before.id, before);
    setCaption(task.after.id, after);
  } else {
    const { photo } = task;
    const name = photo.path.slice(photo.path.lastIndexOf('/') + 1);
    setCaption(
      photo.id,
      await captionPhoto(photo.path, { ...context, pairRole: photo.pairRole, fileName: name }),
    );
  }
}

export async function autoCaptionPhotos(): Promise<void> {
  if (!isAiConfigured()) {
    patchBuilder({
      aiError:
        'Auto-caption needs the AI set up first: open the AI panel (AI button in the toolbar) and add your ' +
        'API key or sign in, then rerun.',
    });
    return;
  }
  const tasks = captionTasks(builder().photos.filter((photo) => !photo.unavailable));
  if (tasks.length === 0) {
    toast('Every photo already has a caption.');
    return;
  }
  const context = captionContext();
  const total = tasks.length;
  patchBuilder({
    stopRequested: false,
    aiError: null,
    aiBusy: `Captioning ${counted(total, 'photo')}…`,
  });
  let next = 0;
  let done = 0;
  let failure: unknown = null;
  const worker = async () => {
    while (next < total && !builder().stopRequested && failure === null) {
      const task = tasks[next++]!;
      try {
        await runCaptionTask(task, context);
      } catch (error) {
        failure ??= error;
      }
      done++;
      patchBuilder({ aiBusy: `Captioned ${done} of ${total}…` });
    }
  };
  await Promise.all(Array.from({ length: Math.min(CAPTIONS_AT_ONCE, total) }, worker));
  if (failure !== null) patchBuilder({ aiError: `Auto-caption stopped: ${errorText(failure)}` });
  else if (builder().stopRequested) toast(`Stopped — ${done} of ${total} captioned.`);
  patchBuilder({ aiBusy: null });
}

export async function pairPhotosBy(matcher: 'auto' | 'ai'): Promise<void> {
  if (matcher === 'ai' && !isAiConfigured()) {
    patchBuilder({
      aiError:
        'AI pair needs the AI set up first: open the AI panel (AI button in the toolbar), add your API key ' +
        'or sign in, then rerun. Auto-pair works without it.',
    });
    return;
  }
  const photos = builder().photos;
  if (photos.length < 2) return;
  patchBuilder({
    aiError: null,
    aiNotice: null,
    aiBusy:
      matcher === 'auto'
        ? `Matching by filename + GPS across ${counted(photos.length, 'photo')}…`
        : `Matching before / after pairs across ${counted(photos.length, 'photo')}…`,
  });
  try {
    const items = photos.map((photo) => ({
      id: photo.id,
      label: photo.path.slice(photo.path.lastIndexOf('/') + 1),
      path: photo.path,
    }));
    const pairing = await (matcher === 'auto' ? autoPairPhotos(items) : aiPairPhotos(items));
    const applied = applyPhotoPairing(builder().photos, pairing, builder().options.photoLayout);
    patchBuilder({
      photos: applied.photos,
      options: { ...builder().options, photoLayout: applied.layout },
      aiNotice: pairing.note ?? null,
    });
  } catch (error) {
    patchBuilder({ aiError: `Auto-pair failed: ${errorText(error)}` });
  }
  patchBuilder({ aiBusy: null });
}
