import { drawObject, PDFDocument, PDFName, PDFRawStream, type PDFRef } from '@cantoo/pdf-lib';
import { describe, expect, it, vi } from 'vitest';
import { COMPRESS_PRESETS, formatBytes, recompressImages, verifyCompressed } from './recompress';
import { scaledSize, type ImageCodec } from '../images/codec/imageCodec';

const EMAIL = COMPRESS_PRESETS.find((preset) => preset.key === 'email')!;

/** A codec whose JPEG is `length(stored)` bytes long and that records the pixels it was given. */
function fakeCodec(length: (pixels: number) => number) {
  const given: Uint8ClampedArray[] = [];
  const codec: ImageCodec = {
    toScaledJpeg: (source, maxSide) => {
      if (source.kind === 'rgba') given.push(source.pixels);
      const [width, height] =
        source.kind === 'encoded'
          ? scaledSize(3000, 2000, maxSide)
          : scaledSize(source.width, source.height, maxSide);
      return Promise.resolve({ bytes: new Uint8Array(length(width * height)), width, height });
    },
  };
  return { codec, given };
}

type Dict = Record<string, unknown>;

/** One page per image, each drawing its image; a dictionary given twice is one object on two pages. */
async function imagesPdf(
  images: { dict: Dict; data: Uint8Array; raw?: boolean }[],
  shareFirst = false,
) {
  const doc = await PDFDocument.create();
  const refs: PDFRef[] = images.map(({ dict, data, raw }) =>
    doc.context.register(
      raw
        ? doc.context.stream(data, { Type: 'XObject', Subtype: 'Image', ...dict })
        : doc.context.flateStream(data, { Type: 'XObject', Subtype: 'Image', ...dict }),
    ),
  );
  const pageRefs = shareFirst ? [refs[0]!, refs[0]!] : refs;
  for (const ref of pageRefs) {
    const page = doc.addPage([612, 792]);
    page.pushOperators(drawObject(page.node.newXObject('Im', ref)));
  }
  return doc.save({ useObjectStreams: false });
}

const grey = (width: number, height: number, value = 77): Dict & { data: Uint8Array } => ({
  Width: width,
  Height: height,
  ColorSpace: 'DeviceGray',
  BitsPerComponent: 8,
  data: new Uint8Array(width * height).fill(value),
});

async function imageStreams(bytes: Uint8Array): Promise<PDFRawStream[]> {
  const doc = await PDFDocument.load(bytes);
  return doc.context
    .enumerateIndirectObjects()
    .map(([, object]) => object)
    .filter(
      (object): object is PDFRawStream =>
        object instanceof PDFRawStream &&
        object.dict.get(PDFName.of('Subtype')) === PDFName.of('Image'),
    );
}

describe('recompressImages', () => {
  it.each<[string, Dict, boolean?]>([
    ['a soft mask', { SMask: 'x' }],
    ['a mask', { Mask: [0, 1] }],
    ['a decode array', { Decode: [1, 0] }],
    ['predictor parameters', { DecodeParms: { Predictor: 15 } }],
    ['1 bit per component', { BitsPerComponent: 1 }],
    ['16 bits per component', { BitsPerComponent: 16 }],
    ['a CMYK colour space', { ColorSpace: 'DeviceCMYK' }],
    ['an indexed colour space', { ColorSpace: ['Indexed', 'DeviceRGB', 0, '<000000>'] }],
    ['a JPEG 2000 stream', { Filter: 'JPXDecode' }, true],
    ['a chain of filters', { Filter: ['FlateDecode', 'DCTDecode'] }, true],
    ['no filter', {}, true],
  ])('leaves an image with %s as it was', async (_, extra, raw) => {
    const { data, ...dict } = grey(400, 400);
    const input = await imagesPdf([{ dict: { ...dict, ...extra }, data, raw }]);
    const { codec } = fakeCodec(() => 10);

    const result = await recompressImages(input, EMAIL, codec);

    expect(result).toMatchObject({ replaced: 0, skipped: 1 });
    expect(result.bytes).toEqual(input);
    expect(result.bytes).not.toBe(input);
  });

  it('turns a grey Flate image into a scaled RGB JPEG under its own number, once for every page', async () => {
    const { data, ...dict } = grey(2000, 1000);
    const input = await imagesPdf([{ dict: { ...dict, Interpolate: true }, data }], true);
    const { codec, given } = fakeCodec(() => 10);

    const result = await recompressImages(input, EMAIL, codec);

    expect(result).toMatchObject({ replaced: 1, skipped: 0 });
    expect([...given[0]!.slice(0, 8)]).toEqual([77, 77, 77, 255, 77, 77, 77, 255]);
    const [image, ...others] = await imageStreams(result.bytes);
    expect(others).toEqual([]);
    const entry = (key: string) => image!.dict.get(PDFName.of(key))?.toString();
    expect(
      ['Width', 'Height', 'ColorSpace', 'BitsPerComponent', 'Filter', 'Interpolate'].map(entry),
    ).toEqual(['1210', '605', '/DeviceRGB', '8', '/DCTDecode', 'true']);
    const doc = await PDFDocument.load(result.bytes);
    expect(doc.getPageCount()).toBe(2);
  });

  it('keeps `parallel` images with the codec at once, counts each as it ends and leaves a failed one', async () => {
    const input = await imagesPdf(
      [1, 2, 3, 4].map((value) => {
        const { data, ...dict } = grey(2000, 1000, value);
        return { dict, data };
      }),
    );
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    let calls = 0;
    let inFlight = 0;
    let most = 0;
    const codec: ImageCodec = {
      toScaledJpeg: async () => {
        const call = ++calls;
        most = Math.max(most, ++inFlight);
        await new Promise((resolve) => setTimeout(resolve, 5));
        inFlight--;
        if (call === 2) throw new Error('undecodable');
        return { bytes: new Uint8Array(10), width: 1210, height: 605 };
      },
    };
    const progress: string[] = [];

    const result = await recompressImages(
      input,
      { ...EMAIL, parallel: 2, onProgress: (done, total) => progress.push(`${done}/${total}`) },
      codec,
    );

    expect(most).toBe(2);
    expect(result).toMatchObject({ replaced: 3, skipped: 1 });
    expect(progress).toEqual(['1/4', '2/4', '3/4', '4/4']);
    expect(warn).toHaveBeenCalledOnce();
  });

  it('keeps a new JPEG only when it is below 90 % of the old stream', async () => {
    const { data, ...dict } = grey(300, 300, 0);
    const input = await imagesPdf([{ dict, data }]);
    const [old] = await imageStreams(input);
    const stored = old!.getContentsSize();

    const atLimit = await recompressImages(
      input,
      EMAIL,
      fakeCodec(() => Math.ceil(stored * 0.9)).codec,
    );
    const below = await recompressImages(
      input,
      EMAIL,
      fakeCodec(() => Math.ceil(stored * 0.9) - 1).codec,
    );

    expect([atLimit.replaced, below.replaced]).toEqual([0, 1]);
  });
});

describe('compression figures', () => {
  it.each<[number, number, number, [number, number]]>([
    [4000, 3000, 1210, [1210, 908]],
    [4000, 3000, 2420, [2420, 1815]],
    [1000, 800, 1210, [1000, 800]],
    [5000, 2, 1210, [1210, 1]],
  ])('%i × %i within %i is %j', (width, height, maxSide, size) => {
    expect(scaledSize(width, height, maxSide)).toEqual(size);
  });

  it.each<[number, string]>([
    [0, '—'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [5242880, '5.0 MB'],
  ])('formatBytes(%i) is %s', (size, text) => {
    expect(formatBytes(size)).toBe(text);
  });

  it('discards a copy whose page count changed', async () => {
    const doc = await PDFDocument.create();
    doc.addPage();
    const bytes = await doc.save();
    expect(await verifyCompressed({ bytes, before: 100, expectedPages: 2, note: 'x' })).toEqual({
      bytes: null,
      before: 100,
      after: 0,
      note: 'Output had 1 page instead of 2 — discarded, your original is untouched.',
    });
    expect(
      await verifyCompressed({ bytes, before: 100, expectedPages: 1, note: 'x' }),
    ).toMatchObject({
      after: bytes.length,
      note: 'x',
    });
  });
});
