// Short evidence captions written by the AI from a downscaled photo.

import { askAiAboutImage, askAiOnce } from '../ai/client';
import { photoRoleFromName } from './pairing';
import {
  CAPTION_LONG_SIDE,
  downscaleToJpegBase64,
  mimeTypeForName,
  photoImageBlock,
} from './photoImages';
import { readFileBytes } from '../native';

export interface CaptionContext {
  /** The package type's label, such as "Closeout Packet". */
  packageLabel: string;
  jobName?: string;
  jobAddress?: string;
  pairRole?: 'before' | 'after';
  /** Its words are hints. */
  fileName?: string;
}

/** The JSON of a reply, fenced or wrapped in prose; null when there is none. */
export function parseAiJson(reply: string): unknown {
  const text = reply
    .replace(/^\s*```(?:json)?\s*/i, '')
    .replace(/\s*```\s*$/, '')
    .trim();
  try {
    return JSON.parse(text) as unknown;
  } catch {
    const first = text.indexOf('{');
    const last = text.lastIndexOf('}');
    if (first < 0 || last < first) return null;
    try {
      return JSON.parse(text.slice(first, last + 1)) as unknown;
    } catch {
      return null;
    }
  }
}

function jobSuffix(context: CaptionContext): string {
  let suffix = '';
  if (context.jobName) suffix += ` for "${context.jobName}"`;
  if (context.jobAddress) suffix += ` at ${context.jobAddress}`;
  return suffix;
}

const ROLE_SENTENCES = {
  after:
    ' This is a POST/completion photo: describe the COMPLETED WORK it documents — what was installed, built, ' +
    'repaired, or finished — as closeout evidence. Never describe it as generic scenery or an existing condition.',
  before:
    ' This is a PRE/existing-condition photo: describe the existing condition, damage, or state being documented ' +
    'before the work.',
};

export function singleCaptionPrompt(context: CaptionContext): string {
  const role = context.pairRole ?? (context.fileName ? photoRoleFromName(context.fileName) : null);
  let prompt =
    `You caption jobsite photos for a construction ${context.packageLabel}${jobSuffix(context)}` +
    '. These photos are EVIDENCE of work — captions must be about the work, not the view.';
  if (role) prompt += ROLE_SENTENCES[role];
  if (context.fileName) {
    prompt +=
      ` The filename is "${context.fileName}" — use its hints (site id, PRE/POST, subject) but don't repeat ` +
      'it verbatim.';
  }
  return (
    prompt +
    ' Write ONE professional caption, 8-16 words: the work item or subject, its state, and location cues if ' +
    'visible. Plain text only - no quotes, no preamble.'
  );
}

export async function captionPhotoBytes(
  bytes: Uint8Array,
  fileName: string,
  prompt: string,
): Promise<string> {
  const jpeg = await downscaleToJpegBase64(bytes, mimeTypeForName(fileName), CAPTION_LONG_SIDE);
  return askAiAboutImage(jpeg, prompt);
}

export async function captionPhoto(path: string, context: CaptionContext): Promise<string> {
  return captionPhotoBytes(await readFileBytes(path), path, singleCaptionPrompt(context));
}

export async function captionPhotoPair(
  beforePath: string,
  afterPath: string,
  context: CaptionContext,
): Promise<{ before: string; after: string }> {
  const reply = await askAiOnce(
    [
      { type: 'text', text: 'BEFORE photo:' },
      await photoImageBlock(beforePath, CAPTION_LONG_SIDE),
      { type: 'text', text: 'AFTER photo (same spot, work completed):' },
      await photoImageBlock(afterPath, CAPTION_LONG_SIDE),
      {
        type: 'text',
        text:
          `These document one work item in a construction ${context.packageLabel}${jobSuffix(context)}` +
          '. Compare them and write evidence captions about the WORK: the before caption states the existing ' +
          'condition or deficiency, the after caption states what was installed/repaired/completed. 8-16 words ' +
          'each. Reply with ONLY this JSON:\n{"before":"...","after":"..."}',
      },
    ],
    3000,
  );
  const parsed = parseAiJson(reply) as { before?: unknown; after?: unknown } | null;
  const before = typeof parsed?.before === 'string' ? parsed.before.trim() : '';
  const after = typeof parsed?.after === 'string' ? parsed.after.trim() : '';
  if (before === '' || after === '') throw new Error("pair caption response wasn't usable");
  return { before, after };
}
