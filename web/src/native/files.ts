// The host's file commands: whole files read and written by path.

import { byteChunks, CHUNK_BYTES, sendInChunks } from './chunks';
import { invoke } from './invoke';

export async function readFileBytes(path: string): Promise<Uint8Array<ArrayBuffer>> {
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

/**
 * Why a file named by a job package's contents list may not be used (the host follows its links and judges
 * the file they lead to), or null when it may. A package built here may name the user's own files anywhere.
 */
export function packageItemRefusal(
  path: string,
  kind: 'pdf' | 'photo',
  builtHere: boolean,
): Promise<string | null> {
  return invoke<string | null>('package_item_refusal', { path, kind, builtHere });
}

/** Writes the file whole; the host replaces it atomically once every byte is in. */
export async function writeBytes(path: string, bytes: Uint8Array): Promise<void> {
  if (bytes.length <= CHUNK_BYTES) {
    await invoke('write_file_bytes', bytes, { headers: { 'x-path': encodeURIComponent(path) } });
    return;
  }
  const write = await invoke<string>('write_file_begin', { path });
  try {
    await sendInChunks('write_file_chunk', byteChunks(bytes), { 'x-write': write });
    await invoke('write_file_finish', { write });
  } catch (error) {
    // The old file stays whole; only the temporary one goes.
    await invoke('write_file_abort', { write }).catch(() => undefined);
    throw error;
  }
}
