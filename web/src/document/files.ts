// The host's file commands, as the document core uses them.

import { invoke } from '../native';

export async function readFileBytes(path: string): Promise<Uint8Array> {
  const reply = await invoke<ArrayBuffer>('read_file_bytes', { path });
  return new Uint8Array(reply);
}

/** The file's size in bytes. */
export function getFileSize(path: string): Promise<number> {
  return invoke<number>('get_file_size', { path });
}
