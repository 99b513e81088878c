// The assistant's request for a large document is tens of megabytes of base64: it is made in a worker, so that
// the window keeps answering while a request is put together.

import { copyBytes } from '../document/copyBytes';
import type { BodyJob, BodyReply } from './requestBodyWork';
import { spawnRequestBodyWorker } from './requestBodySpawn';

type Waiting = { resolve: (reply: BodyReply) => void; reject: (error: Error) => void };

let worker: Worker | null = null;
let nextId = 0;
const waiting = new Map<number, Waiting>();

function bodyWorker(): Worker {
  if (worker) return worker;
  const started = spawnRequestBodyWorker();
  started.onmessage = ({ data }: MessageEvent<BodyReply>) => {
    const entry = waiting.get(data.id);
    waiting.delete(data.id);
    if (data.kind === 'failed') entry?.reject(new Error(data.message));
    else entry?.resolve(data);
  };
  started.onerror = (event) => {
    started.terminate();
    if (worker === started) worker = null;
    for (const entry of waiting.values())
      entry.reject(new Error(event.message || 'The request could not be put together'));
    waiting.clear();
  };
  worker = started;
  return started;
}

function run(task: BodyJob, transfer: Transferable[]): Promise<BodyReply> {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    bodyWorker().postMessage({ ...task, id }, transfer);
  });
}

/** The standard base64 of the bytes; the bytes stay the caller's. */
export async function base64OffThread(bytes: Uint8Array): Promise<string> {
  // A copy made a slice per turn and handed over costs the page less than the
  // message's own copy of tens of megabytes in one go.
  const copy = await copyBytes(bytes);
  const reply = await run({ kind: 'base64', bytes: copy }, [copy.buffer]);
  return reply.kind === 'base64' ? reply.text : '';
}
