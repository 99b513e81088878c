// The record that carries a tab from one window to another, and its form in
// a new window's page address.

/** Sent to a window by its label; the payload is a `TabHandoff`. */
export const ADOPT_TAB_EVENT = 'korvenast:adopt-tab';
/** Sent back to the sending window; the payload is an `AdoptionReply`. */
export const TAB_ADOPTED_EVENT = 'korvenast:tab-adopted';

export interface AdoptionReply {
  handoffId: string;
  adopted: boolean;
}

/** A tab on its way to another window. */
export interface TabHandoff {
  name: string;
  /** "" for a document made in the page. */
  path: string;
  dirty: boolean;
  /** From 1; absent when the tab had no view state. */
  page?: number;
  /** Only for a staged hand-off: the job whose folder holds the staged file. */
  jobId?: string;
  /** Only with jobId: the staged file's full path. */
  file?: string;
  /** The sending window's label, to which the receiver confirms the adoption. */
  from?: string;
  /** Names this hand-off in the receiver's confirmation. */
  handoffId?: string;
  /**
   * True for a document opened with its password: its decrypted bytes never
   * touch the disk, the receiver asks the sender for them instead.
   */
  bytesBySender?: boolean;
}

const optional = (value: unknown, type: 'string' | 'number' | 'boolean') =>
  value === undefined || typeof value === type;

/** The payload as a hand-off, or null when it is not one. */
export function asHandoff(value: unknown): TabHandoff | null {
  if (typeof value !== 'object' || value === null) return null;
  const h = value as Record<string, unknown>;
  const valid =
    typeof h.name === 'string' &&
    typeof h.path === 'string' &&
    typeof h.dirty === 'boolean' &&
    optional(h.page, 'number') &&
    optional(h.jobId, 'string') &&
    optional(h.file, 'string') &&
    optional(h.from, 'string') &&
    optional(h.handoffId, 'string') &&
    optional(h.bytesBySender, 'boolean');
  return valid ? (h as unknown as TabHandoff) : null;
}

/** JSON, UTF-8, then base64 in the URL-safe alphabet without padding. */
export function encodeHandoff(handoff: TabHandoff): string {
  const bytes = new TextEncoder().encode(JSON.stringify(handoff));
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

/** The hand-off in an encoded text, or null when any step of the decoding fails. */
export function decodeHandoff(encoded: string): TabHandoff | null {
  try {
    const base64 = encoded.replaceAll('-', '+').replaceAll('_', '/');
    const binary = atob(base64.padEnd(Math.ceil(base64.length / 4) * 4, '='));
    const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
    return asHandoff(JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes)));
  } catch {
    return null;
  }
}
