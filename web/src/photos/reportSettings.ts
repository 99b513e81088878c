// The report's settings and named presets, kept under one application-data key.

import { loadKit } from '../kit/companyKit';
import { loadAppData, saveAppData } from '../native';
import { DEFAULT_REPORT_TITLE, type PhotoReportSettings, type PhotosPerPage } from './report';

export const PHOTO_REPORT_KEY = 'photo-report';

export interface PhotoReportPreset {
  name: string;
  settings: PhotoReportSettings;
}

export interface PhotoReportState {
  last: PhotoReportSettings;
  presets: PhotoReportPreset[];
}

export const DEFAULT_SETTINGS: PhotoReportSettings = {
  title: DEFAULT_REPORT_TITLE,
  address: '',
  jobNumber: '',
  company: '',
  photosPerPage: 2,
  stampDate: true,
  stampGps: false,
  numbering: true,
};

const PER_PAGE: readonly number[] = [1, 2, 4, 6];

/** The defaults overlaid field by field with whatever stored field has the right kind. */
function settingsFrom(stored: unknown): PhotoReportSettings {
  const record = (stored !== null && typeof stored === 'object' ? stored : {}) as Record<
    string,
    unknown
  >;
  const settings = { ...DEFAULT_SETTINGS };
  for (const key of ['title', 'address', 'jobNumber', 'company'] as const) {
    if (typeof record[key] === 'string') settings[key] = record[key];
  }
  for (const key of ['stampDate', 'stampGps', 'numbering'] as const) {
    if (typeof record[key] === 'boolean') settings[key] = record[key];
  }
  if (PER_PAGE.includes(record.photosPerPage as number)) {
    settings.photosPerPage = record.photosPerPage as PhotosPerPage;
  }
  return settings;
}

/** The stored state, with the company kit's name standing in for an empty company. */
export async function loadReportState(): Promise<PhotoReportState> {
  const [stored, kit] = await Promise.all([loadAppData(PHOTO_REPORT_KEY), loadKit()]);
  const record = (stored !== null && typeof stored === 'object' ? stored : {}) as Record<
    string,
    unknown
  >;
  const last = settingsFrom(record.last);
  if (last.company === '') last.company = kit.companyName;
  const presets = Array.isArray(record.presets)
    ? (record.presets as unknown[])
        .filter((preset): preset is { name: string; settings: unknown } => {
          return typeof (preset as { name?: unknown } | null)?.name === 'string';
        })
        .map((preset) => ({ name: preset.name, settings: settingsFrom(preset.settings) }))
    : [];
  return { last, presets };
}

export function saveReportState(state: PhotoReportState): Promise<void> {
  return saveAppData(PHOTO_REPORT_KEY, state);
}

/** The presets with this one replacing any of its name, at the end. */
export function withPreset(
  presets: PhotoReportPreset[],
  preset: PhotoReportPreset,
): PhotoReportPreset[] {
  return [...presets.filter((existing) => existing.name !== preset.name), preset];
}

const titleOf = (settings: PhotoReportSettings) => settings.title || DEFAULT_REPORT_TITLE;

/** The new tab's name: the title without the characters file names cannot hold. */
export function reportFileName(settings: PhotoReportSettings): string {
  return `${titleOf(settings).replace(/[\\/:*?"<>|]/g, '')}.pdf`;
}

export function captionPrompt(settings: PhotoReportSettings): string {
  const place = settings.address === '' ? '' : ` at ${settings.address}`;
  return (
    `You caption jobsite photos for a construction photo report titled "${titleOf(settings)}"${place}. ` +
    'Write ONE professional caption for this photo, 8-16 words: the subject, its condition or the activity ' +
    'shown, and location cues if visible. Plain text only - no quotes, no preamble.'
  );
}
