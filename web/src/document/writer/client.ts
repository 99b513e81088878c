// The page's way to its PDF writer worker: one module worker per window,
// started on the first write. Bytes go over as transfers; callers hand over
// copies, so the registry's bytes stay whole until a result is committed.
// The worker's heap keeps what its parses took until the worker ends, so once
// it keeps no document and nothing is asked of it for a while, it is ended;
// the next write starts a fresh one. A builder whose write leaves a heap
// several times its document's size asks for the worker's end with its answer
// (`endWriterOnceFree`), before the page opens the document and asks for more;
// saves and merges keep the warm worker for the next edit.

import type { WriterOp } from './ops';
import {
  type WriterArgs,
  type WriterReply,
  type WriterRequest,
  type WriterResult,
  type WriterStop,
} from './protocol';
import { IDLE_BEFORE_RESTART_MS } from '../workerLife';
import { showPhases } from '../phases';
import { spawnWriter } from './spawn';

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
  onProgress?: (done: number, total: number) => void;
}

export const WRITER_STOPPED = 'The PDF writer stopped unexpectedly';

let worker: Worker | null = null;
/** Set by `endWriterOnceFree`: the next answer that leaves the worker keeping nothing ends it. */
let endOnceFree = false;
/** Whether the worker's last answer said it still keeps a document. */
let keeping = false;
let nextId = 0;
const pending = new Map<number, Pending>();
let idleEnd: ReturnType<typeof setTimeout> | undefined;

function failAll(message: string): void {
  for (const each of pending.values()) each.reject(new Error(message));
  pending.clear();
}

function writer(): Worker {
  if (worker) return worker;
  const started = spawnWriter();
  started.onmessage = ({ data }: MessageEvent<WriterReply>) => {
    const waiting = pending.get(data.id);
    if (!waiting) return;
    if (data.kind === 'progress') {
      waiting.onProgress?.(data.done, data.total);
      return;
    }
    pending.delete(data.id);
    keeping = data.holding;
    if (!data.holding && pending.size === 0) {
      if (endOnceFree) end(started);
      else endWhenIdle(started);
    }
    if (data.kind === 'done') waiting.resolve(data.result);
    else waiting.reject(new Error(data.message));
    // After the answer is settled: its measures are for reading later, never a reason to lose it.
    showPhases(data.phases);
  };
  started.onerror = (event) => {
    // The next write starts a fresh worker.
    end(started);
    failAll(event.message || WRITER_STOPPED);
  };
  worker = started;
  return started;
}

function end(idle: Worker): void {
  clearTimeout(idleEnd);
  idleEnd = undefined;
  idle.terminate();
  if (worker === idle) {
    worker = null;
    endOnceFree = false;
    keeping = false;
  }
}

/**
 * Ends the worker as soon as it keeps nothing and has nothing to answer (at once when it is so already), rather
 * than after the idle wait: for a caller that has just let go of a large document and is about to ask for large
 * work, which then starts on a fresh heap.
 */
export function endWriterOnceFree(): void {
  if (!worker) return;
  if (!keeping && pending.size === 0) end(worker);
  else endOnceFree = true;
}

function endWhenIdle(idle: Worker): void {
  clearTimeout(idleEnd);
  idleEnd = setTimeout(() => {
    idleEnd = undefined;
    if (worker === idle && pending.size === 0) end(idle);
  }, IDLE_BEFORE_RESTART_MS);
}

/**
 * Runs one write in the worker; `transfer` lists buffers the caller gives away. Aborting `signal` asks an
 * operation that works in steps to stop at the next one.
 */
export function runWriter<K extends WriterOp>(
  op: K,
  args: WriterArgs<K>,
  transfer: Transferable[] = [],
  onProgress?: (done: number, total: number) => void,
  signal?: AbortSignal,
): Promise<WriterResult<K>> {
  clearTimeout(idleEnd);
  idleEnd = undefined;
  const target = writer();
  const id = nextId++;
  const stop = () => target.postMessage({ stop: id } satisfies WriterStop);
  return new Promise<WriterResult<K>>((resolve, reject) => {
    pending.set(id, {
      resolve: resolve as (value: unknown) => void,
      reject,
      ...(onProgress ? { onProgress } : {}),
    });
    const sent = performance.timeOrigin + performance.now();
    const request: WriterRequest<K> = { id, op, args, sent };
    target.postMessage(request, transfer);
    // A stop pressed while the caller was still gathering its arguments fires no abort event here.
    if (signal?.aborted) stop();
    else signal?.addEventListener('abort', stop, { once: true });
  });
}
