// One run of the batch: the files not yet done, one after another, each to its
// own output path. A failed file is marked and the run goes on; a cancelled one
// ends the run.

import { errorText } from '../document/names';
import { ocrProgressText } from '../jobs/ocr';
import { batchOutputPaths } from './outputPaths';
import { isCancelled, type JobHandle, type JobProgress } from '../native';

export type BatchStatus = 'queued' | 'working' | 'done' | 'error' | 'cancelled';

export interface BatchOcrItem {
  path: string;
  name: string;
  status: BatchStatus;
  /** The text shown on the row; "" for none. */
  progress: string;
}

export interface BatchRun {
  ocr: (input: string, output: string, onProgress: (progress: JobProgress) => void) => JobHandle;
  /** Changes the row of the input path. */
  update: (path: string, patch: Partial<BatchOcrItem>) => void;
  /** The running job's id, or null between files. */
  setRunningJob: (jobId: string | null) => void;
  stopRequested: () => boolean;
  /** Asked once before the first file when outputs already hold files; false ends the run unstarted. */
  confirmReplacing: (outputs: readonly string[]) => Promise<boolean>;
}

export async function runBatch(
  items: readonly BatchOcrItem[],
  folder: string,
  run: BatchRun,
): Promise<void> {
  const pending = items.filter((item) => item.status !== 'done');
  const outputs = batchOutputPaths(
    folder,
    pending.map((item) => item.path),
    items.map((item) => item.path),
  );
  if (!(await run.confirmReplacing(outputs))) return;
  for (const [i, item] of pending.entries()) {
    if (run.stopRequested()) break;
    run.update(item.path, { status: 'working', progress: ocrProgressText(0, 0) });
    const job = run.ocr(item.path, outputs[i]!, ({ page, total }) =>
      run.update(item.path, { progress: ocrProgressText(page, total) }),
    );
    run.setRunningJob(job.jobId);
    try {
      await job.done;
      run.update(item.path, { status: 'done', progress: '' });
    } catch (error) {
      if (isCancelled(error)) {
        run.update(item.path, { status: 'cancelled', progress: '' });
        break;
      }
      run.update(item.path, { status: 'error', progress: errorText(error) });
    } finally {
      run.setRunningJob(null);
    }
  }
}
