import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { builder, updatePhotos } from './builderStore';
import { withItemPaths } from './items';

// Each preview waits until the test lets it finish, so how many run at once can be seen.
const waiting: { path: string; finish: () => void }[] = [];
vi.mock('./photoCopies', () => ({
  photoCopy: (path: string) =>
    new Promise((resolve) => {
      waiting.push({
        path,
        finish: () =>
          resolve({
            jpegPath: `${path}.scaled.jpg`,
            previewPath: `${path}.preview.jpg`,
            width: 3,
            height: 2,
            takenAt: null,
            gps: null,
          }),
      });
    }),
}));

const { makePreviews } = await import('./photoActions');

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  waiting.length = 0;
  updatePhotos(() => []);
  fakeIpc((command) =>
    command === 'read_file_bytes' ? { bytes: new Uint8Array([0xff, 0xd8]) } : undefined,
  );
});

describe('photo previews', () => {
  it('keeps several going, picks up photos added meanwhile and hands every one to the board', async () => {
    updatePhotos((photos) =>
      withItemPaths(
        photos,
        Array.from({ length: 12 }, (_, i) => `/p/${i}.jpg`),
        'photo',
      ),
    );
    const done = makePreviews();
    await settle();
    const atOnce = waiting.length;
    expect(atOnce).toBeGreaterThan(1);
    expect(atOnce).toBeLessThan(12);
    // A second call while they run starts nothing twice.
    void makePreviews();
    await settle();
    expect(waiting.length).toBe(atOnce);

    updatePhotos((photos) => withItemPaths(photos, ['/p/late.jpg'], 'photo'));
    while (waiting.length > 0) {
      waiting.shift()!.finish();
      await settle();
    }
    await done;
    const photos = builder().photos;
    expect(photos).toHaveLength(13);
    expect(photos.every((photo) => photo.previewUrl?.startsWith('blob:'))).toBe(true);
  });

  it('gives back the preview of a photo removed while it was made', async () => {
    updatePhotos((photos) => withItemPaths(photos, ['/p/a.jpg', '/p/b.jpg'], 'photo'));
    const revoked = vi.spyOn(URL, 'revokeObjectURL');
    const done = makePreviews();
    await settle();
    updatePhotos((photos) => photos.filter((photo) => photo.path !== '/p/a.jpg'));
    for (const preview of waiting.splice(0)) preview.finish();
    await done;
    expect(revoked).toHaveBeenCalledTimes(1);
    expect(builder().photos.map((photo) => Boolean(photo.previewUrl))).toEqual([true]);
    revoked.mockRestore();
  });
});
