// Compressing the tab's document off the page's thread, checked to keep its
// page count: one worker parses and writes the copy, the others redraw its
// images.

import { copyBytes } from '../document/copyBytes';
import { endPhase, phase, showPhases } from '../document/phases';
import { currentBytes } from '../document/registry';
import { startCodecWorkers, type CodecWorkers } from '../images/codec/codecWorkers';
import { useDocStore } from '../stores/docStore';
import type { CompressJob, CompressReport } from './compress.worker';
import { COMPRESS_PRESETS, type CompressPreset, type CompressResult } from './recompress';

interface CompressWorkers {
  main: Worker;
  codecs: CodecWorkers;
}

function startWorkers(): CompressWorkers {
  const main = new Worker(new URL('./compress.worker.ts', import.meta.url), {
    type: 'module',
    name: 'compress',
  });
  return { main, codecs: startCodecWorkers() };
}

function stopWorkers({ main, codecs }: CompressWorkers): void {
  main.terminate();
  codecs.stop();
}

// The copy is measured against the size the dialog's button shows: the bytes
// in hand can differ from the file (saved markups' copies set aside, a
// password removed).
function shownSize(tabId: string, bytes: Uint8Array): number {
  const fileSize = useDocStore.getState().docs[tabId]?.fileSize ?? 0;
  return fileSize > 0 ? fileSize : bytes.length;
}

export async function compressDocument(
  tabId: string,
  presetKey: CompressPreset['key'],
  expectedPages: number,
  onStage: (text: string) => void,
): Promise<CompressResult> {
  const bytes = currentBytes(tabId);
  if (!bytes) throw new Error('No document bytes');
  const { dpi, quality } = COMPRESS_PRESETS.find((candidate) => candidate.key === presetKey)!;
  onStage('Recompressing images…');
  // Started before the copy, so that their modules load while it runs.
  const workers = startWorkers();
  const { main } = workers;
  try {
    const copy = await phase('compress: copy the bytes', () => copyBytes(bytes));
    const sent = performance.now();
    return await new Promise<CompressResult>((resolve, reject) => {
      main.onmessage = ({ data }: MessageEvent<CompressReport>) => {
        if (data.kind === 'progress') {
          onStage(`Recompressing images… ${data.done} of ${data.total}`);
        } else if (data.kind === 'verifying') onStage('Verifying result…');
        else {
          endPhase('compress: in the workers', sent);
          showPhases(data.phases);
          if (data.kind === 'done') resolve({ ...data.result, before: shownSize(tabId, bytes) });
          else reject(new Error(data.message));
        }
      };
      main.onerror = (event) => reject(new Error(event.message || 'The compression stopped'));
      const { ports } = workers.codecs;
      const job: CompressJob = {
        bytes: copy,
        dpi,
        quality,
        expectedPages,
        ports,
        sent: performance.timeOrigin + sent,
      };
      main.postMessage(job, [copy.buffer, ...ports]);
    });
  } finally {
    stopWorkers(workers);
  }
}
