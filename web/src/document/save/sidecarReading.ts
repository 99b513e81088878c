// The annotation sidecar as it is read back on open: found among the
// document's attachments by the renderer that already parsed it, and its
// list taken record by record. Writing it needs the PDF writer (`sidecar.ts`).

import type { Annot } from '../../markup';
import type { PDFDocumentProxy } from '../pdf';
import { validAnnots } from './sidecarRecords';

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

/**
 * The markup list of the attachment, or null when it cannot be read (bad
 * JSON, another version, no list). Records that are not whole markups are
 * dropped one by one with a console line.
 */
export function parseSidecar(bytes: Uint8Array): Annot[] | null {
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { version, annots } = value as { version?: unknown; annots?: unknown };
  if (version !== SIDECAR_VERSION || !Array.isArray(annots)) return null;
  return validAnnots(annots);
}
