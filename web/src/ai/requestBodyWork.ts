// What the request-body worker does: the base64 of a document.

import { toBase64 } from '../encoding/base64';

export type BodyJob = { kind: 'base64'; bytes: Uint8Array };
export type BodyTask = BodyJob & { id: number };

export type BodyReply =
  { id: number; kind: 'base64'; text: string } | { id: number; kind: 'failed'; message: string };

export function bodyWork(task: BodyTask): BodyReply {
  try {
    return { id: task.id, kind: 'base64', text: toBase64(task.bytes) };
  } catch (error) {
    return { id: task.id, kind: 'failed', message: String(error) };
  }
}
