// Compression off the page's thread: the document is parsed, its images sent
// to the codec workers several at once, and the copy written and checked here.

import { endPhase, keepPhases, phase, type ForeignPhase } from '../document/phases';
import { portCodec } from '../images/codec/portCodec';
import {
  recompressImages,
  recompressNote,
  verifyCompressed,
  type CompressResult,
} from './recompress';

export interface CompressJob {
  bytes: Uint8Array;
  dpi: number;
  quality: number;
  expectedPages: number;
  /** One port to each codec worker. */
  ports: MessagePort[];
  /** When the page sent it, in milliseconds since the epoch: the worker's start counts from there. */
  sent: number;
}

export type CompressReport =
  | { kind: 'progress'; done: number; total: number }
  | { kind: 'verifying' }
  | { kind: 'done'; result: CompressResult; phases: ForeignPhase[] }
  | { kind: 'failed'; message: string; phases: ForeignPhase[] };

const post = (report: CompressReport, transfer: Transferable[] = []) =>
  (self as unknown as Worker).postMessage(report, transfer);

// The dialog's count is told a few times a second: once per image would redraw it faster than it can be read,
// each redraw a frame of the window's while the codecs hold the processors.
const PROGRESS_EVERY_MS = 250;

async function compress({ bytes, dpi, quality, expectedPages, ports }: CompressJob) {
  let toldAt = -Infinity;
  const result = await recompressImages(
    bytes,
    {
      dpi,
      quality,
      parallel: ports.length,
      onProgress: (done, total) => {
        const now = performance.now();
        if (now - toldAt < PROGRESS_EVERY_MS) return;
        toldAt = now;
        post({ kind: 'progress', done, total });
      },
    },
    portCodec(ports),
  );
  post({ kind: 'verifying' });
  return phase('compress: verify', () =>
    verifyCompressed({
      bytes: result.bytes,
      before: bytes.length,
      expectedPages,
      note: recompressNote(result.replaced),
    }),
  );
}

self.onmessage = ({ data }: MessageEvent<CompressJob>) => {
  const phases = keepPhases();
  endPhase('compress: start the worker', data.sent - performance.timeOrigin);
  compress(data).then(
    (result) =>
      post(
        { kind: 'done', result, phases: phases() },
        result.bytes ? [result.bytes.buffer as ArrayBuffer] : [],
      ),
    (error: unknown) => post({ kind: 'failed', message: String(error), phases: phases() }),
  );
};
