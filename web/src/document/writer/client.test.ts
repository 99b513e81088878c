import { describe, expect, it, vi } from 'vitest';
import { makePdf } from '../../testing/pdfFixtures';
import { savedBytes } from '../save/embedAnnots';
import { runWriter, WRITER_STOPPED } from './client';
import { InlineWriterWorker } from '../../testing/inlineWriter';

const saveArgs = (bytes: Uint8Array) => ({
  bytes,
  annots: [],
  formValues: {},
  options: {},
  fonts: {},
});

describe('the PDF writer worker', () => {
  it('hands the copy over and answers the bytes the page would have written', async () => {
    const original = await makePdf();
    const copy = original.slice();
    const written = await runWriter('save', saveArgs(copy), [copy.buffer]);
    expect(copy.byteLength).toBe(0);
    expect(written.length).toBe((await savedBytes(original, [], {})).length);
  });

  it('fails with the message the page showed before', async () => {
    const garbage = new TextEncoder().encode('not a pdf');
    const inPage = await savedBytes(garbage, [], {}).then(
      () => 'written',
      (error: Error) => error.message,
    );
    expect(inPage).not.toBe('written');
    await expect(runWriter('save', saveArgs(garbage.slice()))).rejects.toThrow(inPage);
  });

  it('fails what was asked of a worker that stopped, and the next write starts a new one', async () => {
    const dead = {
      onmessage: null,
      onerror: null as ((event: Partial<ErrorEvent>) => void) | null,
      terminate: vi.fn(),
      postMessage: () => queueMicrotask(() => dead.onerror?.({ message: '' })),
    };
    const spawned = vi
      .fn<() => Worker>()
      .mockReturnValueOnce(dead as unknown as Worker)
      .mockImplementation(() => new InlineWriterWorker() as unknown as Worker);
    vi.resetModules();
    vi.doMock('./spawn', () => ({ spawnWriter: spawned }));
    const fresh = await import('./client');
    const bytes = await makePdf();
    await expect(fresh.runWriter('save', saveArgs(bytes.slice()))).rejects.toThrow(WRITER_STOPPED);
    expect(dead.terminate).toHaveBeenCalled();
    await expect(fresh.runWriter('save', saveArgs(bytes.slice()))).resolves.toBeInstanceOf(
      Uint8Array,
    );
    expect(spawned).toHaveBeenCalledTimes(2);
  });
});
