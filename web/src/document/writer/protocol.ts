// The messages between the page and its writer worker.

import type { ForeignPhase } from '../phases';
import type { WriterOp, WriterOps } from './ops';

export type WriterArgs<K extends WriterOp> = Parameters<WriterOps[K]>[0];
export type WriterResult<K extends WriterOp> = Awaited<ReturnType<WriterOps[K]>>;

export interface WriterRequest<K extends WriterOp = WriterOp> {
  id: number;
  op: K;
  args: WriterArgs<K>;
  /** When the page sent it, in milliseconds since the epoch: its wait counts from there. */
  sent: number;
}

/** Asks the running request to stop at its next step; a request that has no steps runs to its end. */
export interface WriterStop {
  stop: number;
}

/**
 * An answer's `holding` says whether the worker still keeps any document for the page after it; `phases` are the
 * request's wait and the phases of its work, for the page to measure.
 */
export type WriterReply =
  | { id: number; kind: 'done'; result: unknown; holding: boolean; phases: ForeignPhase[] }
  | { id: number; kind: 'progress'; done: number; total: number }
  | { id: number; kind: 'failed'; message: string; holding: boolean; phases: ForeignPhase[] };

/** The buffers of the byte arrays in a result, handed over rather than copied. */
export function buffersOf(value: unknown): ArrayBuffer[] {
  const found = new Set<ArrayBuffer>();
  const visit = (item: unknown, depth: number) => {
    if (item instanceof Uint8Array) {
      if (item.buffer instanceof ArrayBuffer) found.add(item.buffer);
    } else if (depth < 3 && item !== null && typeof item === 'object') {
      for (const each of Array.isArray(item) ? item : Object.values(item)) visit(each, depth + 1);
    }
  };
  visit(value, 0);
  return [...found];
}
