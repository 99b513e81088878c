// The page's own reading of a JPEG's capture time and position. It walks only
// the segment headers up to the first Exif block and the few entries it needs;
// anything it cannot read gives an empty or partial record, never an error.

/** What the EXIF block told; every field is optional, lat and lon come together. */
export interface PhotoExif {
  /** Capture time in milliseconds since the epoch, read as local wall-clock time. */
  takenAt?: number;
  lat?: number;
  lon?: number;
}

const TAG_EXIF_IFD = 0x8769;
const TAG_GPS_IFD = 0x8825;
const TAG_DATE_TIME = 0x0132;
const TAG_DATE_TIME_ORIGINAL = 0x9003;
const GPS_LAT_REF = 1;
const GPS_LAT = 2;
const GPS_LON_REF = 3;
const GPS_LON = 4;

const TYPE_ASCII = 2;
const TYPE_RATIONAL = 5;
const UNIT_SIZES: Record<number, number> = { 1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 9: 4, 10: 8 };

class OutOfData extends Error {}

interface Entry {
  type: number;
  count: number;
  /** Where the value starts, counted from the TIFF header. */
  at: number;
}

/** The TIFF structure inside the Exif segment; every read past its end throws. */
class Tiff {
  readonly little: boolean;
  private readonly view: DataView;
  private readonly start: number;

  constructor(view: DataView, start: number) {
    this.view = view;
    this.start = start;
    this.little = this.u8(0) === 0x49 && this.u8(1) === 0x49;
  }

  get length(): number {
    return this.view.byteLength - this.start;
  }

  private check(offset: number, size: number): void {
    if (offset < 0 || offset + size > this.length) throw new OutOfData();
  }
  u8(offset: number): number {
    this.check(offset, 1);
    return this.view.getUint8(this.start + offset);
  }
  u16(offset: number): number {
    this.check(offset, 2);
    return this.view.getUint16(this.start + offset, this.little);
  }
  u32(offset: number): number {
    this.check(offset, 4);
    return this.view.getUint32(this.start + offset, this.little);
  }

  /** The entries of the directory at the offset; none for an offset of 0 or one past the end. */
  ifd(offset: number): Map<number, Entry> {
    const entries = new Map<number, Entry>();
    if (offset <= 0 || offset + 2 > this.length) return entries;
    const count = this.u16(offset);
    for (let i = 0; i < count; i++) {
      const at = offset + 2 + i * 12;
      if (at + 12 > this.length) break;
      const type = this.u16(at + 2);
      const valueCount = this.u32(at + 4);
      const size = valueCount * (UNIT_SIZES[type] ?? 1);
      const valueAt = size <= 4 ? at + 8 : this.u32(at + 8);
      if (!entries.has(this.u16(at)))
        entries.set(this.u16(at), { type, count: valueCount, at: valueAt });
    }
    return entries;
  }

  text(entry: Entry | undefined): string | undefined {
    if (!entry || entry.type !== TYPE_ASCII) return undefined;
    if (entry.at + entry.count > this.length) return undefined;
    let text = '';
    for (let i = 0; i < entry.count; i++) {
      const byte = this.u8(entry.at + i);
      if (byte === 0) break;
      text += String.fromCharCode(byte);
    }
    return text;
  }

  /** Degrees of a RATIONAL triple of degrees, minutes and seconds. */
  degrees(entry: Entry | undefined): number | undefined {
    if (!entry || entry.type !== TYPE_RATIONAL || entry.count < 3) return undefined;
    try {
      const parts = [0, 1, 2].map((i) => {
        const denominator = this.u32(entry.at + i * 8 + 4);
        return denominator === 0 ? 0 : this.u32(entry.at + i * 8) / denominator;
      });
      return parts[0]! + parts[1]! / 60 + parts[2]! / 3600;
    } catch (error) {
      if (error instanceof OutOfData) return undefined;
      throw error;
    }
  }
}

/** Where the Exif segments before the image data start. */
function* exifSegments(bytes: Uint8Array): Generator<number> {
  let offset = 2;
  while (offset + 4 <= bytes.length && bytes[offset] === 0xff) {
    const marker = bytes[offset + 1];
    if (marker === 0xda || marker === 0xd9) return;
    const length = (bytes[offset + 2]! << 8) | bytes[offset + 3]!;
    if (length < 2) return;
    if (marker === 0xe1 && offset + 10 <= bytes.length && isExifName(bytes, offset + 4)) {
      yield offset;
    }
    offset += 2 + length;
  }
}

/** Where the TIFF header of the first Exif segment starts, or null. */
function exifStart(bytes: Uint8Array): number | null {
  for (const offset of exifSegments(bytes)) return offset + 10;
  return null;
}

/**
 * Renames the JPEG's Exif segments in place, so that a decoder reads none of them: a PDF shows its JPEG streams as
 * stored, whatever orientation their Exif names.
 */
export function hideExif(bytes: Uint8Array): void {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return;
  for (const offset of exifSegments(bytes)) bytes[offset + 4] = 0x58; // "Xxif"
}

function isExifName(bytes: Uint8Array, at: number): boolean {
  const name = [0x45, 0x78, 0x69, 0x66, 0, 0]; // "Exif" and two zero bytes
  return name.every((byte, i) => bytes[at + i] === byte);
}

const DATE_PATTERN = /^(\d{4}):(\d{2}):(\d{2})[ T](\d{2}):(\d{2}):(\d{2})/;

/** The text's local wall-clock time in milliseconds, or undefined. */
export function localExifTime(text: string | undefined): number | undefined {
  const match = text === undefined ? null : DATE_PATTERN.exec(text);
  if (!match) return undefined;
  const [year, month, day, hour, minute, second] = match.slice(1).map(Number) as [
    number,
    number,
    number,
    number,
    number,
    number,
  ];
  // setFullYear, since the constructor reads years below 100 as 19xx.
  const date = new Date(2000, 0, 1, 0, 0, 0, 0);
  date.setFullYear(year, month - 1, day);
  date.setHours(hour, minute, second, 0);
  const time = date.getTime();
  return Number.isFinite(time) && time > 0 ? time : undefined;
}

function readTiff(tiff: Tiff): PhotoExif {
  const record: PhotoExif = {};
  if (tiff.u16(2) !== 42) return record;
  const ifd0 = tiff.ifd(tiff.u32(4));
  const exifIfd = subIfd(tiff, ifd0, TAG_EXIF_IFD);
  const original = tiff.text(exifIfd.get(TAG_DATE_TIME_ORIGINAL));
  const takenAt = localExifTime(original ?? tiff.text(ifd0.get(TAG_DATE_TIME)));
  if (takenAt !== undefined) record.takenAt = takenAt;

  const gps = subIfd(tiff, ifd0, TAG_GPS_IFD);
  const lat = tiff.degrees(gps.get(GPS_LAT));
  const lon = tiff.degrees(gps.get(GPS_LON));
  if (lat !== undefined && lon !== undefined && !(lat === 0 && lon === 0)) {
    record.lat = tiff.text(gps.get(GPS_LAT_REF)) === 'S' ? -lat : lat;
    record.lon = tiff.text(gps.get(GPS_LON_REF)) === 'W' ? -lon : lon;
  }
  return record;
}

/** The directory that IFD0's pointer tag names; empty when the tag is missing. */
function subIfd(tiff: Tiff, ifd0: Map<number, Entry>, tag: number): Map<number, Entry> {
  const entry = ifd0.get(tag);
  return tiff.ifd(entry ? tiff.u32(entry.at) : 0);
}

export function readJpegExif(bytes: Uint8Array): PhotoExif {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return {};
  const start = exifStart(bytes);
  if (start === null || bytes.length - start < 8) return {};
  try {
    return readTiff(
      new Tiff(new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), start),
    );
  } catch (error) {
    if (error instanceof OutOfData) return {};
    throw error;
  }
}
