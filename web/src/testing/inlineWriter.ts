// The PDF writer's server in-process, behind a stand-in with the worker's
// messages. Messages are structured-cloned with their transfers, so a buffer
// handed over is detached as in a browser.

import { allWriterOps } from '../app/writerOps';
import { writerServer } from '../document/writer/serve';
import type { WriterReply, WriterRequest, WriterStop } from '../document/writer/protocol';

export class InlineWriterWorker {
  onmessage: ((event: MessageEvent<WriterReply>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  private readonly serve = writerServer(allWriterOps, (reply, transfer) => {
    const data = structuredClone(reply, { transfer });
    queueMicrotask(() => this.onmessage?.({ data } as MessageEvent<WriterReply>));
  });

  postMessage(message: WriterRequest | WriterStop, transfer: Transferable[] = []): void {
    this.serve(structuredClone(message, { transfer }));
  }

  terminate(): void {
    this.onmessage = null;
  }
}
