// The window's PDF writer: it never talks to the host, it only turns the
// bytes and plans the page sends into new bytes.

import type { WriterRequest, WriterStop } from '../document/writer/protocol';
import { writerServer } from '../document/writer/serve';
import { allWriterOps } from './writerOps';

const serve = writerServer(allWriterOps, (reply, transfer) =>
  (self as unknown as Worker).postMessage(reply, transfer),
);

self.onmessage = ({ data }: MessageEvent<WriterRequest | WriterStop>) => serve(data);
