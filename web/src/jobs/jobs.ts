// Job folders: the private folder per job id in which the host's tools read
// and write their files.

import { readFileBytes } from '../document/files';
import { writeBytes } from '../document/save/saving';
import { invoke } from '../native';

/** "job-" followed by 32 hexadecimal digits. */
export function newJobId(): string {
  return `job-${crypto.randomUUID().replaceAll('-', '')}`;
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
  try {
    await invoke('job_cleanup', { jobId });
  } catch (error) {
    console.error('job cleanup failed', error);
  }
}
