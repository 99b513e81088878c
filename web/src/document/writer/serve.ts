// The worker's side: requests are served one after another, so that a long
// write never runs beside another one for the same memory and font slot.

import { errorText } from '../names';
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
      try {
        const run = ops[request.op] as (
          args: unknown,
          onProgress: (done: number, total: number) => void,
          stopped: () => boolean,
        ) => Promise<unknown>;
        const result = await run(
          request.args,
          (done, total) => post({ id: request.id, kind: 'progress', done, total }, []),
          () => stops.has(request.id),
        );
        post({ id: request.id, kind: 'done', result, holding: holdsAny() }, buffersOf(result));
      } catch (error) {
        post({ id: request.id, kind: 'failed', message: errorText(error), holding: holdsAny() }, []);
      } finally {
        stops.delete(request.id);
      }
    });
  };
}
