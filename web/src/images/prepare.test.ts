import { describe, expect, it } from 'vitest';
import { isoMediaStart, JPEG_3X5, PNG_4X2 } from './fixtures';
import { HEIC_REFUSED, imageKind, prepareImage } from './prepare';

describe('imageKind', () => {
  it.each([
    ['a PNG', PNG_4X2, 'png'],
    ['a JPEG', JPEG_3X5, 'jpeg'],
    ['an iPhone HEIC photo', isoMediaStart('heic', ['mif1', 'heic']), 'heif'],
    [
      'a HEIF still named only among the compatible brands',
      isoMediaStart('xxxx', ['mif1']),
      'heif',
    ],
    ['an MP4 video', isoMediaStart('isom', ['isom', 'mp41']), 'other'],
    ['a GIF', new TextEncoder().encode('GIF89a....'), 'other'],
    ['two bytes', new Uint8Array([255, 216]), 'other'],
  ])('%s is %s', (_, bytes, kind) => {
    expect(imageKind(bytes)).toBe(kind);
  });
});

describe('prepareImage', () => {
  it('keeps PNG and JPEG bytes as they are, whatever the file is called', async () => {
    await expect(prepareImage(PNG_4X2, 'photo.jpg')).resolves.toEqual({
      bytes: PNG_4X2,
      isPng: true,
    });
    await expect(prepareImage(JPEG_3X5, 'scan.png')).resolves.toEqual({
      bytes: JPEG_3X5,
      isPng: false,
    });
  });

  it('refuses a HEIC photo by its content, naming the file when it has a name', async () => {
    const heic = isoMediaStart('heic', ['mif1']);
    await expect(prepareImage(heic, 'IMG_1.jpg')).rejects.toThrow(`IMG_1.jpg: ${HEIC_REFUSED}`);
    await expect(prepareImage(heic)).rejects.toThrow(new Error(HEIC_REFUSED));
  });
});
