// The image codec workers: a set started for one long job, whose ports go to
// where the images are, and the window's own pool for pictures scaled on the
// page's behalf, started on first use and stopped once idle.

import type { EncodedJpeg, ImageSource } from './imageCodec';
import { portCodec } from './portCodec';

// Idle workers hold memory; a burst of photos keeps them, a lone one does not.
const POOL_IDLE_MS = 15_000;

/** The processors left beside the page and one other worker, at most four. */
export function codecWorkerCount(): number {
  return Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 2));
}

export interface CodecWorkers {
  /** One port to each worker. */
  ports: MessagePort[];
  stop(): void;
}

export function startCodecWorkers(count = codecWorkerCount()): CodecWorkers {
  const workers: Worker[] = [];
  const ports = Array.from({ length: count }, () => {
    const worker = new Worker(new URL('./codec.worker.ts', import.meta.url), {
      type: 'module',
      name: 'image codec',
    });
    workers.push(worker);
    const channel = new MessageChannel();
    worker.postMessage(channel.port1, [channel.port1]);
    return channel.port2;
  });
  return {
    ports,
    stop: () => {
      for (const worker of workers) worker.terminate();
    },
  };
}

let pool: { workers: CodecWorkers; codec: ReturnType<typeof portCodec>; inHand: number } | null =
  null;
let idleTimer: ReturnType<typeof setTimeout> | undefined;

/**
 * The picture scaled to fit `maxSide` and encoded as a JPEG, off the page's
 * thread. The source's buffer is handed over: pass bytes nothing else needs.
 */
export async function scaledJpeg(
  source: ImageSource,
  maxSide: number,
  quality: number,
  smoothing: ImageSmoothingQuality,
): Promise<EncodedJpeg> {
  clearTimeout(idleTimer);
  if (!pool) {
    const workers = startCodecWorkers();
    pool = { workers, codec: portCodec(workers.ports), inHand: 0 };
  }
  const current = pool;
  current.inHand++;
  try {
    return await current.codec.toScaledJpeg(source, maxSide, quality, smoothing);
  } finally {
    if (--current.inHand === 0 && pool === current) {
      idleTimer = setTimeout(() => {
        current.workers.stop();
        if (pool === current) pool = null;
      }, POOL_IDLE_MS);
    }
  }
}
