// Chosen photos copied into the dialog's job folder by the host, upright and
// downscaled, several at a time, and read back for the report.

import { errorText } from '../document/names';
import { cleanupJob, invoke, newJobId, readFileBytes } from '../native';
import { localExifTime, type PhotoExif } from './exif';
import type { ReportPhoto } from './report';

/** What the host's import answers. */
export interface ImportedPhoto {
  jpegPath: string;
  width: number;
  height: number;
  takenAt: string | null;
  gps: [number | null, number | null] | null;
}

/** What the host's import answers when a smaller copy for lists is asked for too. */
export type PreviewedPhoto = ImportedPhoto & { previewPath: string };

export interface DialogPhoto extends ReportPhoto {
  id: string;
  fileName: string;
  jpegPath: string;
  /** An object URL of a small copy, revoked when the photo leaves the list. */
  thumbUrl: string;
}

// Decoding a camera photo is the host's slow step and its job threads run in parallel.
const IMPORTS_AT_ONCE = 4;
// Twice the list's 56 px, for screens of two device pixels to one. The host makes the list's copy from the
// picture it has decoded anyway, so the list decodes no photo itself.
const THUMBNAIL_LONG_SIDE = 112;

/**
 * One opening of the dialog: its job folder (made on first import), the numbers its copies
 * were given and whether it was closed.
 */
export class ReportSession {
  private jobId: string | null = null;
  private closedFlag = false;
  // Copies are named by number: a refused or removed photo keeps its number, so the list's
  // length would name a later copy over a kept one.
  private numbered = 0;

  get closed(): boolean {
    return this.closedFlag;
  }

  job(): string {
    this.jobId ??= newJobId();
    return this.jobId;
  }

  /** The first of `count` copy numbers no earlier import of the session used. */
  reserve(count: number): number {
    const first = this.numbered;
    this.numbered += count;
    return first;
  }

  /** Removes the job folder; imports still running remove what they write after this. */
  close(): void {
    this.closedFlag = true;
    if (this.jobId) void cleanupJob(this.jobId);
  }
}

export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

export function revokeThumbnails(photos: readonly DialogPhoto[]): void {
  for (const photo of photos) URL.revokeObjectURL(photo.thumbUrl);
}

async function importOne(jobId: string, path: string, index: number): Promise<DialogPhoto> {
  const imported = await invoke<PreviewedPhoto>('import_photo', {
    jobId,
    path,
    index,
    previewDim: THUMBNAIL_LONG_SIDE,
  });
  const [bytes, thumbnail] = await Promise.all([
    readFileBytes(imported.jpegPath),
    readFileBytes(imported.previewPath),
  ]);
  return {
    id: crypto.randomUUID(),
    bytes,
    caption: '',
    takenAt: imported.takenAt,
    gps: imported.gps,
    fileName: fileNameOf(path),
    jpegPath: imported.jpegPath,
    thumbUrl: URL.createObjectURL(new Blob([thumbnail], { type: 'image/jpeg' })),
  };
}

export interface ImportBatch {
  /** In the chosen order; none when the dialog closed meanwhile. */
  photos: DialogPhoto[];
  errors: string[];
}

/**
 * Imports the paths under copy numbers of the session's job that no earlier batch used. A file
 * that fails adds its error and the others go on. Closing the session starts no further file,
 * and what the running ones wrote is removed once they end.
 */
export async function importPhotos(
  session: ReportSession,
  paths: readonly string[],
  onProgress: (done: number, total: number) => void,
): Promise<ImportBatch> {
  const jobId = session.job();
  const base = session.reserve(paths.length);
  const results: (DialogPhoto | string)[] = [];
  let next = 0;
  let done = 0;
  const worker = async () => {
    while (!session.closed && next < paths.length) {
      const i = next++;
      try {
        results[i] = await importOne(jobId, paths[i]!, base + i);
      } catch (error) {
        results[i] = errorText(error);
      }
      onProgress(++done, paths.length);
    }
  };
  await Promise.all(Array.from({ length: Math.min(IMPORTS_AT_ONCE, paths.length) }, worker));
  const photos = results.filter((result): result is DialogPhoto => typeof result !== 'string');
  if (session.closed) {
    revokeThumbnails(photos);
    await cleanupJob(jobId);
    return { photos: [], errors: [] };
  }
  return {
    photos,
    errors: results.filter((result): result is string => typeof result === 'string'),
  };
}

/** The photo's date and place as the pairing reads them. */
export function photoMeta(photo: Pick<ReportPhoto, 'takenAt' | 'gps'>): PhotoExif {
  const meta: PhotoExif = {};
  const takenAt = localExifTime(photo.takenAt?.replace(/^(\d{4})-(\d{2})-(\d{2})/, '$1:$2:$3'));
  if (takenAt !== undefined) meta.takenAt = takenAt;
  const [lat, lon] = photo.gps ?? [null, null];
  if (
    typeof lat === 'number' &&
    typeof lon === 'number' &&
    Number.isFinite(lat) &&
    Number.isFinite(lon)
  ) {
    if (lat !== 0 || lon !== 0) Object.assign(meta, { lat, lon });
  }
  return meta;
}
