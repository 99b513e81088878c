// The window's PDF writer: it never talks to the host, it only turns the
// bytes and plans the page sends into new bytes.

import type { WriterRequest, WriterStop } from './protocol';
import { writerServer } from './serve';

const serve = writerServer((reply, transfer) =>
  (self as unknown as Worker).postMessage(reply, transfer),
);

self.onmessage = ({ data }: MessageEvent<WriterRequest | WriterStop>) => serve(data);
