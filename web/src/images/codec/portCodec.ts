// The image codec spread over workers: each image goes to the worker with the
// fewest images in hand, through a message port of its own.

import type { EncodedJpeg, ImageCodec, ImageSource } from './imageCodec';

export interface CodecRequest {
  id: number;
  source: ImageSource;
  maxSide: number;
  quality: number;
  smoothing: ImageSmoothingQuality;
}

export type CodecReply = { id: number; jpeg: EncodedJpeg } | { id: number; error: string };

const bufferOf = (source: ImageSource) =>
  (source.kind === 'encoded' ? source.bytes : source.pixels).buffer as ArrayBuffer;

/** Answers requests on the port with `codec`, handing back each JPEG's buffer. */
export function serveCodec(port: MessagePort, codec: ImageCodec): void {
  port.onmessage = ({ data }: MessageEvent<CodecRequest>) => {
    codec.toScaledJpeg(data.source, data.maxSide, data.quality, data.smoothing).then(
      (jpeg) => port.postMessage({ id: data.id, jpeg } satisfies CodecReply, [jpeg.bytes.buffer]),
      (error: unknown) =>
        port.postMessage({ id: data.id, error: String(error) } satisfies CodecReply),
    );
  };
}

/** A codec that hands the pictures (their buffers given away) to the workers behind the ports. */
export function portCodec(ports: readonly MessagePort[]): ImageCodec {
  let nextId = 0;
  const lanes = ports.map((port) => {
    const pending = new Map<number, (reply: CodecReply) => void>();
    port.onmessage = ({ data }: MessageEvent<CodecReply>) => {
      pending.get(data.id)?.(data);
      pending.delete(data.id);
    };
    return { port, pending };
  });
  return {
    toScaledJpeg(source, maxSide, quality, smoothing) {
      const lane = lanes.reduce((best, each) =>
        each.pending.size < best.pending.size ? each : best,
      );
      const id = nextId++;
      return new Promise((resolve, reject) => {
        lane.pending.set(id, (reply) =>
          'jpeg' in reply ? resolve(reply.jpeg) : reject(new Error(reply.error)),
        );
        const request: CodecRequest = { id, source, maxSide, quality, smoothing };
        lane.port.postMessage(request, [bufferOf(source)]);
      });
    },
  };
}
