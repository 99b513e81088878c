// The worker's side: requests are served one after another, so that a long
// write never runs beside another one for the same memory and font slot.

import { errorText } from '../names';
import { endPhase, keepPhases, phase } from '../phases';
import { holdsAny } from './holder';
import type { WriterOps } from './ops';
import { buffersOf, type WriterReply, type WriterRequest, type WriterStop } from './protocol';

type Post = (reply: WriterReply, transfer: Transferable[]) => void;

export function writerServer(
  ops: WriterOps,
  post: Post,
): (message: WriterRequest | WriterStop) => void {
  let queue = Promise.resolve();
  const stops = new Set<number>();
  return (message) => {
    if ('stop' in message) {
      stops.add(message.stop);
      return;
    }
    const request = message;
    queue = queue.then(async () => {
      const phases = keepPhases();
      // From the sending: a message waits unread while the worker's running request holds its thread.
      endPhase(`writer: ${request.op} waiting`, request.sent - performance.timeOrigin);
      try {
        const run = ops[request.op] as (
          args: unknown,
          onProgress: (done: number, total: number) => void,
          stopped: () => boolean,
        ) => Promise<unknown>;
        const result = await phase(`writer: ${request.op}`, () =>
          run(
            request.args,
            (done, total) => post({ id: request.id, kind: 'progress', done, total }, []),
            () => stops.has(request.id),
          ),
        );
        const reply = { id: request.id, kind: 'done', result, holding: holdsAny() } as const;
        post({ ...reply, phases: phases() }, buffersOf(result));
      } catch (error) {
        const reply = { id: request.id, kind: 'failed', message: errorText(error) } as const;
        post({ ...reply, holding: holdsAny(), phases: phases() }, []);
      } finally {
        stops.delete(request.id);
      }
    });
  };
}
