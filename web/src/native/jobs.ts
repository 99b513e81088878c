// Job folders: the private folder per job id in which the host's tools read
// and write their files, with the job's progress events and its cancellation.

import { listen, type UnlistenFn } from './events';
import { readFileBytes, writeBytes } from './files';
import { invoke } from './invoke';

/** The payload of "job-progress:<job id>"; the page uses page and total. */
export interface JobProgress {
  stage: string;
  page: number;
  total: number;
}

/** A job known by its id as soon as it starts, and the promise of its result bytes. */
export interface JobHandle {
  jobId: string;
  done: Promise<Uint8Array>;
}

/** "job-" followed by 32 hexadecimal digits. */
export function newJobId(): string {
  return `job-${crypto.randomUUID().replaceAll('-', '')}`;
}

/** The handler gets every progress payload of the job until the answered function is called. */
export function onJobProgress(
  jobId: string,
  handler: (progress: JobProgress) => void,
): Promise<UnlistenFn> {
  return listen<JobProgress>(`job-progress:${jobId}`, handler);
}

// Jobs the user asked to stop. The host knows a job only once its command runs,
// and forgets a cancel for a job it does not know: the page keeps the request
// so that a job cancelled while its input is still being staged never starts.
const cancelRequests = new Set<string>();

export function cancelRequested(jobId: string): boolean {
  return cancelRequests.has(jobId);
}

/** Asks the host to stop the job; a failure is only logged. */
export async function cancelJob(jobId: string): Promise<void> {
  cancelRequests.add(jobId);
  try {
    await invoke('sidecar_cancel', { jobId });
  } catch (error) {
    console.error('cancelJob failed', error);
  }
}

/** The path of a file in the job's folder, which the host creates; nothing is written. */
export async function jobPath(jobId: string, fileName: string): Promise<string> {
  const folder = await invoke<string>('job_temp_dir', { jobId });
  return `${folder.replace(/\/+$/, '')}/${fileName}`;
}

/** Writes the bytes into the job's folder under the name and answers their path. */
export async function stageBytes(
  jobId: string,
  fileName: string,
  bytes: Uint8Array,
): Promise<string> {
  const path = await jobPath(jobId, fileName);
  await writeBytes(path, bytes);
  return path;
}

export function readJobFile(path: string): Promise<Uint8Array> {
  return readFileBytes(path);
}

/** Removes the job's folder; a failure is only logged. */
export async function cleanupJob(jobId: string): Promise<void> {
  cancelRequests.delete(jobId);
  try {
    await invoke('job_cleanup', { jobId });
  } catch (error) {
    console.error('job cleanup failed', error);
  }
}

// A failed command rejects with the host's text; String() of an Error holds its message.
export function isCancelled(error: unknown): boolean {
  return String(error).includes('cancelled');
}

export function isToolUnavailable(error: unknown): boolean {
  return String(error).includes('tool_unavailable');
}
