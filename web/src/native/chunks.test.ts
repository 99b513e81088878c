import { describe, expect, it } from 'vitest';
import { CHUNK_BYTES, utf8Chunks } from './chunks';

async function all(chunks: AsyncIterable<Uint8Array>): Promise<Uint8Array[]> {
  const taken: Uint8Array[] = [];
  for await (const chunk of chunks) taken.push(chunk);
  return taken;
}

describe('utf8Chunks', () => {
  it('packs the pieces into full chunks, a character split where a chunk ends, and a short last one', async () => {
    // Three bytes a character: the chunk's edge falls inside one.
    const pieces = ['a', '€'.repeat(CHUNK_BYTES / 2), 'end'];
    const chunks = await all(utf8Chunks(pieces));
    expect(chunks.map((chunk) => chunk.length)).toEqual([CHUNK_BYTES, CHUNK_BYTES / 2 + 4]);
    const whole = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    chunks.reduce((at, chunk) => (whole.set(chunk, at), at + chunk.length), 0);
    expect(new TextDecoder().decode(whole)).toBe(pieces.join(''));
  });

  it('writes a chunk only when it is asked for', async () => {
    let taken = 0;
    function* pieces() {
      for (let i = 0; i < 8; i++) {
        taken++;
        yield 'x'.repeat(CHUNK_BYTES / 2);
      }
    }
    const chunks = utf8Chunks(pieces());
    expect((await chunks.next()).value).toHaveLength(CHUNK_BYTES);
    expect(taken).toBe(2);
  });

  it('gives nothing for no text', async () => {
    expect(await all(utf8Chunks(['', '']))).toEqual([]);
  });
});
