// The annotation sidecar as it is read back on open: found among the
// document's attachments by the renderer that already parsed it, and its
// list taken record by record. Writing it needs the PDF writer (`sidecar.ts`).

import type { Annot } from '../../markup';
import type { PDFDocumentProxy } from '../pdf';
import { isRecord } from '../../stores/records';
import { recordTexts } from './jsonRecords';
import { markupProblem, SAVED_MARKUP_LIMITS } from './sidecarRecords';

export const SIDECAR_NAME = 'vexlit-annotations.json';
export const SIDECAR_VERSION = 1;

interface AttachmentEntry {
  filename?: string;
  content?: Uint8Array;
}

type AttachmentSource = PDFDocumentProxy & {
  getAttachmentContent?: (key: string) => Promise<Uint8Array | null>;
};

/** The attachment's bytes, or null when the document has none. */
export async function readSidecarContent(pdf: PDFDocumentProxy): Promise<Uint8Array | null> {
  const attachments: unknown = await pdf.getAttachments();
  if (!attachments) return null;
  if (attachments instanceof Map) {
    for (const [key, entry] of attachments as Map<string, AttachmentEntry>) {
      if (key !== SIDECAR_NAME && entry?.filename !== SIDECAR_NAME) continue;
      if (entry?.content) return entry.content;
      const source = pdf as AttachmentSource;
      return source.getAttachmentContent ? source.getAttachmentContent(key) : null;
    }
    return null;
  }
  for (const entry of Object.values(attachments as Record<string, AttachmentEntry>)) {
    if (entry?.filename === SIDECAR_NAME) return entry.content ?? null;
  }
  return null;
}

/** Records beyond these counts are kept unread: drawing them all would hold the window for minutes. */
export const SAVED_MARKUP_COUNTS = { perPage: 1_000, perFile: 10_000 };

/** The record text beyond which a record is kept unread, whatever it holds. */
const MAX_RECORD_LENGTH = SAVED_MARKUP_LIMITS.imageUrlLength + 1024 * 1024;

// One console line per record up to here, then a count.
const LOGGED_PROBLEMS = 20;

/** What a sidecar gives back: the markups to show, and the records this version cannot show. */
export interface SavedMarkups {
  annots: Annot[];
  kept: KeptMarkups;
}

/** Records kept as they stand: their JSON texts, and the ids that name their native copies. */
export interface KeptMarkups {
  texts: string[];
  ids: string[];
}

export const NO_KEPT_MARKUPS: KeptMarkups = { texts: [], ids: [] };

/**
 * The markups of the attachment, or null when it cannot be read at all (bad
 * JSON, another version, no list). A record this version cannot show, or one
 * beyond the counts, is kept with its own text, so saving writes it back.
 */
export function parseSidecar(bytes: Uint8Array): SavedMarkups | null {
  const text = new TextDecoder().decode(bytes);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { version, annots } = value as { version?: unknown; annots?: unknown };
  if (version !== SIDECAR_VERSION || !Array.isArray(annots)) return null;
  return splitRecords(annots, recordTexts(text));
}

function splitRecords(values: readonly unknown[], texts: readonly string[]): SavedMarkups {
  const shown: Annot[] = [];
  const keptTexts: string[] = [];
  const keptIds: string[] = [];
  const perPage = new Map<number, number>();
  let problems = 0;
  values.forEach((value, index) => {
    const text = texts[index]!;
    const problem = countProblem(value, text, shown.length, perPage);
    if (problem === null) {
      const annot = value as Annot;
      shown.push(annot);
      perPage.set(annot.page, (perPage.get(annot.page) ?? 0) + 1);
      return;
    }
    keptTexts.push(text);
    if (isRecord(value) && typeof value.id === 'string') keptIds.push(value.id);
    if (++problems <= LOGGED_PROBLEMS)
      console.warn(`Kept saved markup ${index} unread: ${problem}`);
  });
  if (problems > LOGGED_PROBLEMS) {
    console.warn(`Kept ${problems - LOGGED_PROBLEMS} more saved markups unread`);
  }
  // A native copy named by a shown markup is that markup's, not a kept one's.
  const shownIds = new Set(shown.map((annot) => annot.id));
  return {
    annots: shown,
    kept: { texts: keptTexts, ids: keptIds.filter((id) => !shownIds.has(id)) },
  };
}

function countProblem(
  value: unknown,
  text: string,
  shown: number,
  perPage: ReadonlyMap<number, number>,
): string | null {
  if (text.length > MAX_RECORD_LENGTH) return 'record too long';
  const problem = markupProblem(value);
  if (problem !== null) return problem;
  if (shown >= SAVED_MARKUP_COUNTS.perFile) {
    return `more than ${SAVED_MARKUP_COUNTS.perFile} markups in the file`;
  }
  const page = (value as Annot).page;
  if ((perPage.get(page) ?? 0) >= SAVED_MARKUP_COUNTS.perPage) {
    return `more than ${SAVED_MARKUP_COUNTS.perPage} markups on page ${page}`;
  }
  return null;
}
