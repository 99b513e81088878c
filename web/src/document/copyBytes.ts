// A document's bytes copied a slice at a time. Every save, page edit and
// compression starts with a copy of the whole file, and the new memory of a
// copy made at once is written in one go: on a 25 MB file that held the
// page's thread some 90 ms, most of it the system mapping the memory in.

import { nextTurn } from './phases';

const SLICE_BYTES = 1 << 20;

/** A copy of the bytes, a slice per turn of the event loop; a small file is copied at once. */
export async function copyBytes(bytes: Uint8Array): Promise<Uint8Array> {
  if (bytes.length <= SLICE_BYTES) return bytes.slice();
  const copy = new Uint8Array(bytes.length);
  for (let at = 0; at < bytes.length; at += SLICE_BYTES) {
    if (at > 0) await nextTurn();
    copy.set(bytes.subarray(at, at + SLICE_BYTES), at);
  }
  return copy;
}
