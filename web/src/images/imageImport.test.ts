import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it, vi } from 'vitest';
import { fakeIpc } from '../native/fakeIpc';
import { isoMediaStart, JPEG_3X5, PNG_4X2 } from './fixtures';
import { imagePdfName, imagesToPdfBytes, placedImageBox } from './imageImport';

describe('imagePdfName', () => {
  it.each([
    [['/site/IMG_0412.JPG', '/site/b.jpg', '/site/c.jpg'], 'IMG_0412 +2.pdf'],
    [['/site/site.png'], 'site.pdf'],
    [['C:\\photos\\north wall.v2.jpeg'], 'north wall.v2.pdf'],
  ])('%o → %s', (paths, name) => {
    expect(imagePdfName(paths)).toBe(name);
  });
});

describe('placedImageBox', () => {
  const letter = { width: 612, height: 792 };
  it.each([
    ['a large photo shrinks to 45 % of the page width', 4000, 3000, 275.4, 206.55],
    ['a small image is never enlarged', 100, 100, 75, 75],
    ['a tall strip is held by the page height', 100, 4000, 8.91, 356.4],
  ])('%s', (_, width, height, w, h) => {
    const box = placedImageBox({ width, height }, letter);
    expect(box.w).toBeCloseTo(w, 6);
    expect(box.h).toBeCloseTo(h, 6);
    expect(box.x + box.w / 2).toBeCloseTo(306, 6);
    expect(box.y + box.h / 2).toBeCloseTo(396, 6);
  });
});

describe('imagesToPdfBytes', () => {
  it('makes one page per picture, in order, at 0.75 point per pixel', async () => {
    const bytes = await imagesToPdfBytes([
      { bytes: PNG_4X2, isPng: true },
      { bytes: JPEG_3X5, isPng: false },
    ]);
    const doc = await PDFDocument.load(bytes);
    expect(doc.getPages().map((page) => [page.getWidth(), page.getHeight()])).toEqual([
      [3, 1.5],
      [2.25, 3.75],
    ]);
  });
});

describe('openImagePathsAsPdf', () => {
  async function load(files: Record<string, Uint8Array>) {
    vi.resetModules();
    const ipc = fakeIpc((command, args) => {
      if (command !== 'read_file_bytes') return undefined;
      const bytes = files[(args as { path: string }).path];
      return bytes ? { bytes } : { error: 'open: No such file or directory (os error 2)' };
    });
    const opened: string[] = [];
    vi.doMock('../document/open', () => ({
      openPdfBytes: (_: Uint8Array, name: string) => {
        opened.push(name);
        return Promise.resolve();
      },
    }));
    const [{ openImagePathsAsPdf }, { useAppStore }] = await Promise.all([
      import('./imageImport'),
      import('../stores/appStore'),
    ]);
    return { ipc, openImagePathsAsPdf, app: useAppStore, opened };
  }

  it('opens the pictures as one PDF named after the first', async () => {
    const { openImagePathsAsPdf, opened } = await load({
      '/a/IMG_1.JPG': JPEG_3X5,
      '/a/b.png': PNG_4X2,
    });
    await openImagePathsAsPdf(['/a/IMG_1.JPG', '/a/b.png']);
    expect(opened).toEqual(['IMG_1 +1.pdf']);
  });

  it.each([
    [
      'a HEIC photo',
      '/a/IMG_7.HEIC',
      "IMG_7.HEIC: HEIC photos aren't supported yet — export as JPEG from Photos first",
    ],
    ['a missing file', '/a/gone.jpg', 'open: No such file or directory (os error 2)'],
  ])('refuses the whole batch for %s with a toast', async (_, path, error) => {
    const heic = isoMediaStart('heic', ['mif1', 'heic']);
    const { openImagePathsAsPdf, app, opened } = await load({
      '/a/ok.jpg': JPEG_3X5,
      '/a/IMG_7.HEIC': heic,
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await openImagePathsAsPdf(['/a/ok.jpg', path]);
    expect(opened).toEqual([]);
    expect(app.getState().toast).toBe(`Could not convert image: ${error}`);
  });
});
