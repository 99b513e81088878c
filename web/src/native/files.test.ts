import { describe, expect, it } from 'vitest';
import { fakeIpc } from './fakeIpc';
import { CHUNK_BYTES as WRITE_CHUNK_BYTES } from './chunks';
import { writeBytes } from './files';

describe('writeBytes', () => {
  it('sends a file up to one chunk in a single whole-file write', async () => {
    const ipc = fakeIpc();
    await writeBytes('/jobs/a.pdf', new Uint8Array(WRITE_CHUNK_BYTES));
    expect(ipc.commands()).toEqual(['write_file_bytes']);
  });

  it('sends a larger file as ordered chunks of one write, then finishes it', async () => {
    const ipc = fakeIpc((command) => (command === 'write_file_begin' ? { json: '7' } : undefined));
    const bytes = new Uint8Array(2 * WRITE_CHUNK_BYTES + 3).map((_, i) => i % 251);
    await writeBytes('/jobs/big.pdf', bytes);

    expect(ipc.commands()).toEqual([
      'write_file_begin',
      'write_file_chunk',
      'write_file_chunk',
      'write_file_chunk',
      'write_file_finish',
    ]);
    expect(ipc.calls[0]!.args).toEqual({ path: '/jobs/big.pdf' });
    const chunks = ipc.calls.slice(1, 4);
    expect(chunks.map((call) => call.headers.get('x-offset'))).toEqual([
      '0',
      String(WRITE_CHUNK_BYTES),
      String(2 * WRITE_CHUNK_BYTES),
    ]);
    expect(chunks.every((call) => call.headers.get('x-write') === '7')).toBe(true);
    const sent = chunks.map((call) => call.args as Uint8Array);
    expect(sent.map((chunk) => chunk.length)).toEqual([WRITE_CHUNK_BYTES, WRITE_CHUNK_BYTES, 3]);
    expect([...sent[2]!]).toEqual([...bytes.subarray(2 * WRITE_CHUNK_BYTES)]);
    expect(ipc.calls[4]!.args).toEqual({ write: '7' });
  });

  it('abandons the write when a chunk fails and rejects with the host’s text', async () => {
    const ipc = fakeIpc((command) => {
      if (command === 'write_file_begin') return { json: '3' };
      if (command === 'write_file_chunk')
        return { error: 'Failed to write /jobs/big.pdf: No space left on device (os error 28)' };
      return undefined;
    });
    await expect(writeBytes('/jobs/big.pdf', new Uint8Array(WRITE_CHUNK_BYTES + 1))).rejects.toBe(
      'Failed to write /jobs/big.pdf: No space left on device (os error 28)',
    );
    expect(ipc.commands()).toEqual(['write_file_begin', 'write_file_chunk', 'write_file_abort']);
    expect(ipc.calls[2]!.args).toEqual({ write: '3' });
  });
});
