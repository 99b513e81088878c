import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc, settle } from '../native/fakeIpc';
import { importPhotos, photoMeta, ReportSession } from './photoImport';

afterEach(() => vi.unstubAllGlobals());

const HEIC_ERROR =
  "IMG_2.HEIC: HEIC photos aren't supported yet — export as JPEG from Photos first";

function importReply(args: { jobId: string; index: number }) {
  return {
    json: {
      jpegPath: `/tmp/korvenast-jobs/${args.jobId}/photo-${String(args.index).padStart(4, '0')}.jpg`,
      previewPath: `/tmp/korvenast-jobs/${args.jobId}/preview-${String(args.index).padStart(4, '0')}.jpg`,
      width: 4,
      height: 3,
      takenAt: '2024-05-17 08:30:00',
      gps: [45.5, -122.6],
    },
  };
}

describe('importPhotos', () => {
  it('adds the photos that import in the chosen order, with one error line per refused file', async () => {
    const ipc = fakeIpc((command, args) => {
      const { path, index, jobId } = args as { path: string; index: number; jobId: string };
      if (command === 'import_photo') {
        return path.endsWith('.HEIC') ? { error: HEIC_ERROR } : importReply({ jobId, index });
      }
      if (command === 'read_file_bytes') return { bytes: new Uint8Array([0xff, 0xd8, index]) };
      return undefined;
    });
    const session = new ReportSession();
    const progress: number[] = [];
    const first = await importPhotos(
      session,
      ['/p/a.jpg', '/p/IMG_2.HEIC', 'C:\\p\\c.png'],
      (done) => progress.push(done),
    );
    expect(first.errors).toEqual([HEIC_ERROR]);
    expect(first.photos.map((p) => [p.fileName, p.jpegPath.slice(-14), p.takenAt])).toEqual([
      ['a.jpg', 'photo-0000.jpg', '2024-05-17 08:30:00'],
      ['c.png', 'photo-0002.jpg', '2024-05-17 08:30:00'],
    ]);
    expect(progress).toEqual([1, 2, 3]);
    // Two photos are in the list, but copy 2 is c.png's: the next batch never writes over it.
    const second = await importPhotos(session, ['/p/d.jpg'], () => undefined);
    expect(second.photos[0]!.jpegPath.slice(-14)).toBe('photo-0003.jpg');
    const jobs = new Set(
      ipc.calls
        .filter((c) => c.command === 'import_photo')
        .map((c) => (c.args as { jobId: string }).jobId),
    );
    expect(jobs.size).toBe(1);
  });

  it('stops when the dialog closes, lands nothing and removes the copies once the running imports end', async () => {
    const pending: (() => void)[] = [];
    const ipc = fakeIpc((command, args) => {
      if (command === 'import_photo') {
        return new Promise((resolve) =>
          pending.push(() => resolve(importReply(args as { jobId: string; index: number }))),
        );
      }
      if (command === 'read_file_bytes') return { bytes: new Uint8Array([1]) };
      return undefined;
    });
    const session = new ReportSession();
    const paths = Array.from({ length: 10 }, (_, i) => `/p/${i}.jpg`);
    const batch = importPhotos(session, paths, () => undefined);
    await vi.waitFor(() => expect(pending.length).toBe(4));
    session.close();
    for (const release of pending.splice(0)) release();
    expect(await batch).toEqual({ photos: [], errors: [] });
    await settle();
    const commands = ipc.commands();
    expect(commands.filter((c) => c === 'import_photo')).toHaveLength(4);
    // One cleanup at closing, one after the last running import wrote its copy.
    expect(commands.filter((c) => c === 'job_cleanup')).toHaveLength(2);
    expect(commands.at(-1)).toBe('job_cleanup');
  });
});

describe('photoMeta', () => {
  it.each([
    ['a position', [45.5, -122.6], { lat: 45.5, lon: -122.6 }],
    ['a broken latitude', [null, -122.6], {}],
    ['a non-finite longitude', [45.5, Number.POSITIVE_INFINITY], {}],
    ['0, 0', [0, 0], {}],
    ['none', null, {}],
  ] as const)('reads %s', (_name, gps, place) => {
    const meta = photoMeta({
      takenAt: '2024-05-17 08:30:00',
      gps: gps as [number | null, number | null] | null,
    });
    expect(meta).toEqual({ takenAt: new Date(2024, 4, 17, 8, 30).getTime(), ...place });
  });
});
