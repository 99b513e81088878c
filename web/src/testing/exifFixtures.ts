// JPEG heads with hand-made EXIF blocks, for the photo tests.

export type TagValue =
  { ascii: string } | { rational: [number, number][] } | { long: number } | { ifd: TagMap };
export type TagMap = Record<number, TagValue>;

const ASCII = 2;
const LONG = 4;
const RATIONAL = 5;

/** A TIFF structure whose IFD0 holds the tags; an `ifd` value becomes a pointer to a directory of its own. */
export function tiffBlock(ifd0: TagMap, little = true): Uint8Array {
  const bytes = new Uint8Array(4096);
  const view = new DataView(bytes.buffer);
  let end = 8;
  const u16 = (at: number, value: number) => view.setUint16(at, value, little);
  const u32 = (at: number, value: number) => view.setUint32(at, value, little);
  const writeIfd = (tags: TagMap): number => {
    const keys = Object.keys(tags)
      .map(Number)
      .sort((a, b) => a - b);
    const at = end;
    end += 2 + keys.length * 12 + 4;
    u16(at, keys.length);
    keys.forEach((tag, i) => {
      const entry = at + 2 + i * 12;
      const value = tags[tag]!;
      u16(entry, tag);
      if ('ascii' in value) {
        const text = `${value.ascii}\0`;
        u16(entry + 2, ASCII);
        u32(entry + 4, text.length);
        const target = text.length <= 4 ? entry + 8 : end;
        if (text.length > 4) {
          u32(entry + 8, end);
          end += text.length;
        }
        for (let c = 0; c < text.length; c++) bytes[target + c] = text.charCodeAt(c);
      } else if ('rational' in value) {
        u16(entry + 2, RATIONAL);
        u32(entry + 4, value.rational.length);
        u32(entry + 8, end);
        for (const [numerator, denominator] of value.rational) {
          u32(end, numerator);
          u32(end + 4, denominator);
          end += 8;
        }
      } else if ('long' in value) {
        u16(entry + 2, LONG);
        u32(entry + 4, 1);
        u32(entry + 8, value.long);
      } else {
        u16(entry + 2, LONG);
        u32(entry + 4, 1);
        u32(entry + 8, writeIfd(value.ifd));
      }
    });
    return at;
  };
  bytes[0] = bytes[1] = little ? 0x49 : 0x4d;
  u16(2, 42);
  u32(4, 8);
  writeIfd(ifd0);
  return bytes.slice(0, end);
}

function segment(marker: number, body: Uint8Array): Uint8Array {
  const out = new Uint8Array(4 + body.length);
  out.set([0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 0xff]);
  out.set(body, 4);
  return out;
}

const ascii = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));

export function exifSegment(tiff: Uint8Array): Uint8Array {
  return segment(0xe1, new Uint8Array([...ascii('Exif\0\0'), ...tiff]));
}

export function xmpSegment(): Uint8Array {
  return segment(0xe1, ascii('http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>'));
}

/** A JPEG start holding the segments, then the start of scan. */
export function jpegWith(...segments: Uint8Array[]): Uint8Array {
  const parts = [new Uint8Array([0xff, 0xd8]), ...segments, new Uint8Array([0xff, 0xda, 0, 2])];
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/** Degrees, minutes and seconds as EXIF fractions, the seconds in hundredths. */
export function dms(degrees: number, minutes: number, seconds: number): [number, number][] {
  return [
    [degrees, 1],
    [minutes, 1],
    [Math.round(seconds * 100), 100],
  ];
}

export const TAG = {
  dateTime: 0x0132,
  exifIfd: 0x8769,
  gpsIfd: 0x8825,
  dateTimeOriginal: 0x9003,
  latRef: 1,
  lat: 2,
  lonRef: 3,
  lon: 4,
} as const;
