// The request-body worker's work in-process, behind a stand-in with the worker's messages.

import { bodyWork, type BodyReply, type BodyTask } from '../ai/requestBodyWork';

export class InlineRequestBodyWorker {
  onmessage: ((event: MessageEvent<BodyReply>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;

  postMessage(task: BodyTask, transfer: Transferable[] = []): void {
    const data = structuredClone(bodyWork(structuredClone(task, { transfer })));
    queueMicrotask(() => this.onmessage?.({ data } as MessageEvent<BodyReply>));
  }

  terminate(): void {
    this.onmessage = null;
  }
}
