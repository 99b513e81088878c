// A password-protected copy of a document: the page stages the bytes, the host's
// tool writes the AES-256 copy to the chosen path.

import { cleanupJob, invoke, newJobId, stageBytes } from '../native';

export async function writeProtectedCopy(
  bytes: Uint8Array,
  outputPath: string,
  password: string,
): Promise<void> {
  const jobId = newJobId();
  try {
    const inputPath = await stageBytes(jobId, 'input.pdf', bytes);
    await invoke('pdf_encrypt', { jobId, inputPath, outputPath, password });
  } finally {
    await cleanupJob(jobId);
  }
}
