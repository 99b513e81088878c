// The worker's side: requests are served one after another, so that a long
// write never runs beside another one for the same memory and font slot.

import { errorText } from '../names';
import { writerOps } from './ops';
import { buffersOf, type WriterReply, type WriterRequest } from './protocol';

type Post = (reply: WriterReply, transfer: Transferable[]) => void;

export function writerServer(post: Post): (request: WriterRequest) => void {
  let queue = Promise.resolve();
  return (request) => {
    queue = queue.then(async () => {
      try {
        const run = writerOps[request.op] as (
          args: unknown,
          onProgress: (done: number, total: number) => void,
        ) => Promise<unknown>;
        const result = await run(request.args, (done, total) =>
          post({ id: request.id, kind: 'progress', done, total }, []),
        );
        post({ id: request.id, kind: 'done', result }, buffersOf(result));
      } catch (error) {
        post({ id: request.id, kind: 'failed', message: errorText(error) }, []);
      }
    });
  };
}
