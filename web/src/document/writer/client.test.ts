import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it, vi } from 'vitest';
import { makePdf } from '../../testing/pdfFixtures';
import { savedBytes } from '../save/embedAnnots';
import { runWriter, WRITER_STOPPED } from './client';
import { InlineWriterWorker } from '../../testing/inlineWriter';
import { JPEG_3X5 } from '../../images/fixtures';
import { DEFAULT_SETTINGS } from '../../photos/reportSettings';
import { IDLE_BEFORE_RESTART_MS } from '../workerLife';

const saveArgs = (bytes: Uint8Array) => ({
  bytes,
  annots: [],
  formValues: {},
  options: {},
  fonts: {},
});

/** A fresh client whose workers' ends are counted, one mock per worker started. */
async function clientCountingEnds() {
  const ends: ReturnType<typeof vi.fn>[] = [];
  vi.resetModules();
  vi.doMock('./spawn', () => ({
    spawnWriter: () => {
      const worker = new InlineWriterWorker();
      const end = vi.fn();
      worker.terminate = end;
      ends.push(end);
      return worker;
    },
  }));
  return { ends, fresh: await import('./client') };
}

describe('the PDF writer worker', () => {
  it('hands the copy over and answers the bytes the page would have written', async () => {
    const original = await makePdf();
    const copy = original.slice();
    const written = await runWriter('save', saveArgs(copy), [copy.buffer]);
    expect(copy.byteLength).toBe(0);
    expect(written.length).toBe((await savedBytes(original, [], {})).length);
  });

  it("shows a request's wait and the phases of its work among the page's measures", async () => {
    const since = performance.now();
    const bytes = await makePdf();
    const opening = runWriter('openPageGraph', { bytes: bytes.slice() });
    await runWriter('save', saveArgs(bytes.slice()));
    await runWriter('releasePageGraph', { handle: (await opening).handle });
    const measured = (name: string) => {
      const [entry] = performance
        .getEntriesByName(`korvenast ${name}`)
        .filter((each) => each.startTime >= since);
      expect(entry, name).toBeDefined();
      return { from: entry!.startTime, to: entry!.startTime + entry!.duration };
    };
    const open = measured('writer: openPageGraph');
    const waiting = measured('writer: save waiting');
    const save = measured('writer: save');
    const load = measured('save: load');
    // The save waited while the document opened ahead of it, then loaded within its own run.
    expect(waiting.from).toBeLessThanOrEqual(open.from);
    expect(waiting.to).toBeGreaterThanOrEqual(open.to - 1);
    expect(load.from).toBeGreaterThanOrEqual(save.from - 1);
    expect(load.to).toBeLessThanOrEqual(save.to + 1);
  });

  it('starts a save asked during a parse made ahead at its next pause, and the parse still ends whole', async () => {
    const large = await makePdf({
      text: 'Sheet',
      pages: Array.from({ length: 400 }, () => [612, 792]),
    });
    const ended: string[] = [];
    const ahead = runWriter('preparePageGraph', { bytes: large }).then((done) => {
      ended.push('ahead');
      return done;
    });
    // Sent once the parse ahead has begun, as a save pressed while it runs.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const saving = runWriter('save', saveArgs(await makePdf())).then(() => ended.push('save'));
    const [{ handle, opened }] = await Promise.all([ahead, saving]);
    const rebuilt = await runWriter('rebuildPageGraph', {
      handle,
      graph: [{ id: 399, rotation: 90 }],
      blanks: [],
    });
    await runWriter('releasePageGraph', { handle });
    expect(ended).toEqual(['save', 'ahead']);
    expect(opened).toHaveLength(400);
    expect((await PDFDocument.load(rebuilt)).getPage(0).getRotation().angle).toBe(90);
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

  it('ends the worker once it keeps no document and waits, and the next write starts a new one', async () => {
    const { ends, fresh } = await clientCountingEnds();
    const bytes = await makePdf();
    const { handle } = await fresh.runWriter('openPageGraph', { bytes: bytes.slice() });
    vi.useFakeTimers();
    try {
      vi.advanceTimersByTime(IDLE_BEFORE_RESTART_MS * 3);
      expect(ends[0]).not.toHaveBeenCalled();
      await fresh.runWriter('releasePageGraph', { handle });
      vi.advanceTimersByTime(IDLE_BEFORE_RESTART_MS - 1);
      // A write within the wait starts it again.
      await fresh.runWriter('readSavedMarkups', { content: new TextEncoder().encode('{}') });
      vi.advanceTimersByTime(IDLE_BEFORE_RESTART_MS - 1);
      expect(ends[0]).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(ends[0]).toHaveBeenCalledOnce();
    } finally {
      vi.useRealTimers();
    }
    await expect(fresh.runWriter('save', saveArgs(bytes.slice()))).resolves.toBeInstanceOf(
      Uint8Array,
    );
    expect(ends).toHaveLength(2);
  });

  it('ends the worker at the first answer that leaves it keeping nothing once asked to', async () => {
    const { ends, fresh } = await clientCountingEnds();
    const bytes = await makePdf();
    const kept = await fresh.runWriter('openPageGraph', { bytes: bytes.slice() });
    const other = await fresh.runWriter('openPageGraph', { bytes: bytes.slice() });
    fresh.endWriterOnceFree();
    // Still keeping the other document: the worker stays.
    await fresh.runWriter('releasePageGraph', { handle: kept.handle });
    expect(ends[0]).not.toHaveBeenCalled();
    await fresh.runWriter('releasePageGraph', { handle: other.handle });
    expect(ends[0]).toHaveBeenCalledOnce();
    // The ask was for that worker only: the next one waits idle as before.
    await fresh.runWriter('readSavedMarkups', { content: new TextEncoder().encode('{}') });
    expect(ends).toHaveLength(2);
    expect(ends[1]).not.toHaveBeenCalled();
  });

  it('ends at once a worker that keeps nothing and answers nothing when asked to end once free', async () => {
    const { ends, fresh } = await clientCountingEnds();
    await fresh.runWriter('readSavedMarkups', { content: new TextEncoder().encode('{}') });
    expect(ends[0]).not.toHaveBeenCalled();
    fresh.endWriterOnceFree();
    expect(ends[0]).toHaveBeenCalledOnce();
  });

  it('stops an operation that works in steps when the page asks, and the next write runs', async () => {
    const photos = Array.from({ length: 6 }, () => ({
      bytes: JPEG_3X5,
      caption: '',
      takenAt: null,
      gps: null,
    }));
    const settings = { ...DEFAULT_SETTINGS, photosPerPage: 1 as const };
    const stop = new AbortController();
    const placed: number[] = [];
    const building = runWriter(
      'buildPhotoReport',
      { photos, settings, fonts: {} },
      [],
      (done) => {
        placed.push(done);
        stop.abort();
      },
      stop.signal,
    );
    await expect(building).rejects.toThrow('Report build stopped');
    expect(placed).toEqual([1]);
    // Stopped before the write was even asked for.
    const early = new AbortController();
    early.abort();
    await expect(
      runWriter('buildPhotoReport', { photos, settings, fonts: {} }, [], undefined, early.signal),
    ).rejects.toThrow('Report build stopped');
    const whole = await runWriter('buildPhotoReport', { photos, settings, fonts: {} });
    expect(whole.length).toBeGreaterThan(0);
  });
});
