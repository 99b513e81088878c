// The host's file commands: whole files read and written by path.

import { invoke } from './invoke';

export async function readFileBytes(path: string): Promise<Uint8Array> {
  const reply = await invoke<ArrayBuffer>('read_file_bytes', { path });
  return new Uint8Array(reply);
}

/** The file's size in bytes. */
export function getFileSize(path: string): Promise<number> {
  return invoke<number>('get_file_size', { path });
}

/** Whether the path names an existing regular file (not a folder, device or pipe); reads none of it. */
export async function isRegularFile(path: string): Promise<boolean> {
  try {
    await getFileSize(path);
  } catch {
    // Missing, or neither a file nor a folder.
    return false;
  }
  // The size is also given for a folder, and only a folder can be looked at with a slash after its name.
  return getFileSize(`${path}/`).then(
    () => false,
    () => true,
  );
}

/** Writes the file whole; the host replaces it atomically. */
export async function writeBytes(path: string, bytes: Uint8Array): Promise<void> {
  await invoke('write_file_bytes', bytes, { headers: { 'x-path': encodeURIComponent(path) } });
}
