// What the request-body worker does: base64 of a document, and a whole request's JSON as UTF-8 bytes.

import { toBase64 } from '../encoding/base64';

export type BodyJob = { kind: 'base64'; bytes: Uint8Array } | { kind: 'json'; value: unknown };
export type BodyTask = BodyJob & { id: number };

export type BodyReply =
  | { id: number; kind: 'base64'; text: string }
  | { id: number; kind: 'json'; bytes: Uint8Array }
  | { id: number; kind: 'failed'; message: string };

export function bodyWork(task: BodyTask): { reply: BodyReply; transfer: Transferable[] } {
  try {
    if (task.kind === 'base64') {
      return { reply: { id: task.id, kind: 'base64', text: toBase64(task.bytes) }, transfer: [] };
    }
    const bytes = new TextEncoder().encode(JSON.stringify(task.value));
    return { reply: { id: task.id, kind: 'json', bytes }, transfer: [bytes.buffer] };
  } catch (error) {
    return { reply: { id: task.id, kind: 'failed', message: String(error) }, transfer: [] };
  }
}
