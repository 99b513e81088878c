// The worker's side: requests are served one after another, so that a long
// write never runs beside another one for the same memory and font slot.
// Work made ahead of need (a parse for a page edit nobody asked for yet) runs
// in a line of its own and pauses at turns of the event loop: a request that
// comes meanwhile starts at the next turn, where that work has paused or
// ended, instead of waiting for all of it.

import { errorText } from '../names';
import { endPhase, keepPhases, nextTurn, phase } from '../phases';
import { holdsAny } from './holder';
import { GIVING_WAY, type WriterOps } from './ops';
import { buffersOf, type WriterReply, type WriterRequest, type WriterStop } from './protocol';

type Post = (reply: WriterReply, transfer: Transferable[]) => void;

export function writerServer(
  ops: WriterOps,
  post: Post,
): (message: WriterRequest | WriterStop) => void {
  let queue = Promise.resolve();
  let ahead = Promise.resolve();
  let aheadRunning = false;
  const stops = new Set<number>();
  const serveOne = async (request: WriterRequest) => {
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
  };
  return (message) => {
    if ('stop' in message) {
      stops.add(message.stop);
      return;
    }
    const request = message;
    if (GIVING_WAY.has(request.op)) {
      ahead = ahead.then(async () => {
        aheadRunning = true;
        try {
          await serveOne(request);
        } finally {
          aheadRunning = false;
        }
      });
    } else {
      queue = queue
        .then(() => (aheadRunning ? nextTurn() : undefined))
        .then(() => serveOne(request));
    }
  };
}
