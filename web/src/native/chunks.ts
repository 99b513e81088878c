// Bodies sent in pieces. Copying a request body holds the page's thread for about 8 ms a megabyte, so a larger
// body goes in chunks of this size, with frames between them.

import { invoke } from './invoke';

export const CHUNK_BYTES = 2 * 1024 * 1024;

/** The bytes in chunks of CHUNK_BYTES, as views of them. */
export function* byteChunks(bytes: Uint8Array): Generator<Uint8Array, void, undefined> {
  for (let offset = 0; offset < bytes.length; offset += CHUNK_BYTES) {
    yield bytes.subarray(offset, offset + CHUNK_BYTES);
  }
}

// How much text is encoded between two turns of the event loop, so that frames are drawn while a chunk fills.
const BYTES_BETWEEN_TURNS = 256 * 1024;

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * The UTF-8 of the text pieces in chunks of CHUNK_BYTES, the last one shorter. A chunk is encoded only when it is
 * asked for, a little at a time, with turns of the event loop between.
 */
export async function* utf8Chunks(
  pieces: Iterable<string>,
): AsyncGenerator<Uint8Array, void, undefined> {
  const encoder = new TextEncoder();
  let chunk = new Uint8Array(CHUNK_BYTES);
  let filled = 0;
  let sinceTurn = 0;
  for (const piece of pieces) {
    const bytes = encoder.encode(piece);
    for (let read = 0; read < bytes.length;) {
      const taken = Math.min(bytes.length - read, CHUNK_BYTES - filled);
      chunk.set(bytes.subarray(read, read + taken), filled);
      filled += taken;
      read += taken;
      if (filled === CHUNK_BYTES) {
        yield chunk;
        chunk = new Uint8Array(CHUNK_BYTES);
        filled = 0;
      }
    }
    sinceTurn += bytes.length;
    if (sinceTurn >= BYTES_BETWEEN_TURNS) {
      sinceTurn = 0;
      await nextTurn();
    }
  }
  if (filled > 0) yield chunk.subarray(0, filled);
}

/**
 * Sends the chunks to the command in order, each with its "x-offset" beside the given headers. The next chunk is
 * taken only once the last one is in, so chunks made on demand are made between frames.
 */
export async function sendInChunks(
  command: string,
  chunks: Iterable<Uint8Array> | AsyncIterable<Uint8Array>,
  headers: Record<string, string>,
): Promise<void> {
  let offset = 0;
  for await (const chunk of chunks) {
    await invoke(command, chunk, { headers: { ...headers, 'x-offset': String(offset) } });
    offset += chunk.length;
  }
}
