// A smaller copy of a document: its raster images re-encoded as scaled-down
// JPEG images, each replaced in place under its object number so every page
// that shows it shows the new one.

import {
  decodePDFRawStream,
  PDFArray,
  PDFDocument,
  PDFName,
  PDFNumber,
  PDFRawStream,
  type PDFDict,
  type PDFRef,
} from '@cantoo/pdf-lib';
import { LOAD_OPTIONS, SAVE_OPTIONS } from '../document/save/saveOptions';
import type { EncodedJpeg, ImageCodec, ImageSource } from '../images/codec/imageCodec';
import { counted } from '../document/names';
import { hideExif } from '../photos/exif';
import { phase } from '../document/phases';

export interface CompressPreset {
  key: 'email' | 'standard' | 'print';
  label: string;
  dpi: number;
  quality: number;
  blurb: string;
}

export const COMPRESS_PRESETS: readonly CompressPreset[] = [
  {
    key: 'email',
    label: 'Email',
    dpi: 110,
    quality: 0.6,
    blurb: 'Smallest — for sending. Photos noticeably compressed.',
  },
  {
    key: 'standard',
    label: 'Standard',
    dpi: 150,
    quality: 0.75,
    blurb: 'Good balance for archiving and sharing.',
  },
  {
    key: 'print',
    label: 'Print',
    dpi: 220,
    quality: 0.85,
    blurb: 'Keeps detail for printing; lighter savings.',
  },
];

/** The long side of a Letter page in inches: a full-page picture at the preset's resolution. */
const PAGE_LONG_SIDE_IN = 11;
/** A new stream must be below this share of the old one to be kept. */
const KEEP_BELOW = 0.9;

export interface RecompressResult {
  bytes: Uint8Array;
  replaced: number;
  skipped: number;
}

/** The single filter of the image, or null for none or a chain. */
function singleFilter(dict: PDFDict): string | null {
  const filter = dict.lookup(PDFName.of('Filter'));
  if (filter instanceof PDFName) return filter.asString();
  if (filter instanceof PDFArray && filter.size() === 1) {
    const only = filter.lookup(0);
    return only instanceof PDFName ? only.asString() : null;
  }
  return null;
}

const has = (dict: PDFDict, key: string) => dict.has(PDFName.of(key));

function directPositive(dict: PDFDict, key: string): number | null {
  const value = dict.get(PDFName.of(key));
  return value instanceof PDFNumber && value.asNumber() > 0 ? value.asNumber() : null;
}

const COMPONENTS: Record<string, number> = { '/DeviceRGB': 3, '/DeviceGray': 1 };

/** The RGBA samples of an 8-bit RGB or grey image, or null for any other. */
function flateImageSource(stream: PDFRawStream): ImageSource | null {
  const { dict } = stream;
  const width = directPositive(dict, 'Width');
  const height = directPositive(dict, 'Height');
  const bits = dict.lookup(PDFName.of('BitsPerComponent'));
  const space = dict.lookup(PDFName.of('ColorSpace'));
  const components = space instanceof PDFName ? COMPONENTS[space.asString()] : undefined;
  if (!width || !height || !(bits instanceof PDFNumber) || bits.asNumber() !== 8 || !components) {
    return null;
  }
  const samples = decodePDFRawStream(stream).decode();
  const count = width * height;
  if (samples.length < count * components) return null;
  const rgba = new Uint8ClampedArray(count * 4);
  for (let i = 0; i < count; i++) {
    const from = i * components;
    rgba[i * 4] = samples[from]!;
    rgba[i * 4 + 1] = samples[from + (components === 3 ? 1 : 0)]!;
    rgba[i * 4 + 2] = samples[from + (components === 3 ? 2 : 0)]!;
    rgba[i * 4 + 3] = 255;
  }
  return { kind: 'rgba', pixels: rgba, width, height };
}

/** What the codec should redraw of one image, or null when the image stays as it is. */
function imageSource(stream: PDFRawStream): ImageSource | null {
  const { dict } = stream;
  if (has(dict, 'SMask') || has(dict, 'Mask') || has(dict, 'Decode')) return null;
  const filter = singleFilter(dict);
  if (filter === '/DCTDecode') {
    // A copy: the stored bytes are a view into the whole file, which the codec may take over.
    const bytes = stream.getContents().slice();
    // The page shows the stream as stored; the web view's decoder would turn it as its Exif says.
    hideExif(bytes);
    return { kind: 'encoded', bytes, mime: 'image/jpeg' };
  }
  // Predictors are not undone here.
  if (filter === '/FlateDecode' && !has(dict, 'DecodeParms')) return flateImageSource(stream);
  return null;
}

function jpegStream(old: PDFDict, jpeg: EncodedJpeg): PDFRawStream {
  const dict = old.clone();
  dict.set(PDFName.of('Width'), PDFNumber.of(jpeg.width));
  dict.set(PDFName.of('Height'), PDFNumber.of(jpeg.height));
  dict.set(PDFName.of('ColorSpace'), PDFName.of('DeviceRGB'));
  dict.set(PDFName.of('BitsPerComponent'), PDFNumber.of(8));
  dict.set(PDFName.of('Filter'), PDFName.of('DCTDecode'));
  dict.set(PDFName.of('Length'), PDFNumber.of(jpeg.bytes.length));
  dict.delete(PDFName.of('DecodeParms'));
  return PDFRawStream.of(dict, jpeg.bytes);
}

export interface RecompressOptions {
  dpi: number;
  quality: number;
  /** How many images are with the codec at once. */
  parallel?: number;
  onProgress?: (done: number, total: number) => void;
}

/** Re-encodes the document's oversized images, several at once; the input is never changed. */
export async function recompressImages(
  bytes: Uint8Array,
  { dpi, quality, parallel = 1, onProgress }: RecompressOptions,
  codec: ImageCodec,
): Promise<RecompressResult> {
  const maxSide = Math.round(dpi * PAGE_LONG_SIDE_IN);
  const doc = await phase('compress: load', () => PDFDocument.load(bytes, LOAD_OPTIONS));
  const images: [PDFRef, PDFRawStream][] = [];
  for (const [ref, object] of doc.context.enumerateIndirectObjects()) {
    if (!(object instanceof PDFRawStream)) continue;
    const subtype = object.dict.get(PDFName.of('Subtype'));
    if (subtype instanceof PDFName && subtype.asString() === '/Image') images.push([ref, object]);
  }
  let replaced = 0;
  let done = 0;
  let next = 0;
  const redraw = async ([ref, object]: [PDFRef, PDFRawStream]) => {
    let jpeg: EncodedJpeg | null = null;
    try {
      const source = imageSource(object);
      if (source) jpeg = await codec.toScaledJpeg(source, maxSide, quality, 'high');
    } catch (error) {
      console.warn('Image left as it was', error);
    }
    if (jpeg && jpeg.bytes.length < KEEP_BELOW * object.getContentsSize()) {
      doc.context.assign(ref, jpegStream(object.dict, jpeg));
      replaced++;
    }
    onProgress?.(++done, images.length);
  };
  const lane = async () => {
    while (next < images.length) await redraw(images[next++]!);
  };
  await phase('compress: images', () =>
    Promise.all(Array.from({ length: Math.max(1, parallel) }, lane)),
  );
  const skipped = images.length - replaced;
  if (replaced === 0) return { bytes: bytes.slice(), replaced, skipped };
  return { bytes: await phase('compress: write', () => doc.save(SAVE_OPTIONS)), replaced, skipped };
}

export interface CompressResult {
  /** The verified copy, or null when it was discarded. */
  bytes: Uint8Array | null;
  before: number;
  after: number;
  note: string;
}

/** Keeps the copy only when it has as many pages as the document. */
export async function verifyCompressed({
  bytes,
  before,
  expectedPages,
  note,
}: {
  bytes: Uint8Array;
  before: number;
  expectedPages: number;
  note: string;
}): Promise<CompressResult> {
  const count = (await PDFDocument.load(bytes, LOAD_OPTIONS)).getPageCount();
  if (count !== expectedPages) {
    return {
      bytes: null,
      before,
      after: 0,
      note: `Output had ${counted(count, 'page')} instead of ${expectedPages} — discarded, your original is untouched.`,
    };
  }
  return { bytes, before, after: bytes.length, note };
}

export function recompressNote(replaced: number): string {
  if (replaced === 0) return 'No oversized images found to recompress.';
  return `Recompressed ${replaced} image${replaced === 1 ? '' : 's'}.`;
}

/** "—", "<n> B", "<n.n> KB" or "<n.n> MB". */
export function formatBytes(n: number): string {
  if (n <= 0) return '—';
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}
