// Bodies sent in pieces. Copying a request body holds the page's thread for about 8 ms a megabyte, so a larger
// body goes in chunks of this size, with frames between them.

import { invoke } from './invoke';

export const CHUNK_BYTES = 2 * 1024 * 1024;

/** Sends the bytes to the command chunk by chunk, in order, each with its "x-offset" beside the given headers. */
export async function sendInChunks(
  command: string,
  bytes: Uint8Array,
  headers: Record<string, string>,
): Promise<void> {
  for (let offset = 0; offset < bytes.length; offset += CHUNK_BYTES) {
    await invoke(command, bytes.subarray(offset, offset + CHUNK_BYTES), {
      headers: { ...headers, 'x-offset': String(offset) },
    });
  }
}
