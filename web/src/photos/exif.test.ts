import { afterEach, describe, expect, it } from 'vitest';
import {
  dms,
  exifSegment,
  jpegWith,
  TAG,
  tiffBlock,
  xmpSegment,
  type TagMap,
} from '../testing/exifFixtures';
import { hideExif, localExifTime, readJpegExif } from './exif';

const camera: TagMap = {
  [TAG.dateTime]: { ascii: '2020:01:01 00:00:00' },
  [TAG.exifIfd]: { ifd: { [TAG.dateTimeOriginal]: { ascii: '2023:07:04 14:05:09' } } },
  [TAG.gpsIfd]: {
    ifd: {
      [TAG.latRef]: { ascii: 'S' },
      [TAG.lat]: { rational: dms(40, 26, 46.3) },
      [TAG.lonRef]: { ascii: 'W' },
      [TAG.lon]: { rational: dms(79, 58, 56) },
    },
  },
};

describe('readJpegExif', () => {
  const savedTz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = savedTz;
  });

  it('reads the same record from big- and little-endian blocks, after an XMP segment', () => {
    const records = [true, false].map((little) =>
      readJpegExif(jpegWith(xmpSegment(), exifSegment(tiffBlock(camera, little)))),
    );
    expect(records[0]).toEqual(records[1]);
    const { takenAt, lat, lon } = records[0]!;
    expect(new Date(takenAt!).toString()).toBe(new Date(2023, 6, 4, 14, 5, 9).toString());
    expect(lat).toBeCloseTo(-40.44619, 5);
    expect(lon).toBeCloseTo(-(79 + 58 / 60 + 56 / 3600), 9);
  });

  it.each([
    [
      'DateTime when the original is absent',
      { [TAG.dateTime]: { ascii: '2023:07:04 14:05:09' } },
      true,
    ],
    ['a T between date and time', { [TAG.dateTime]: { ascii: '2023:07:04T14:05:09+02:00' } }, true],
    ['an all-zero date', { [TAG.dateTime]: { ascii: '0000:00:00 00:00:00' } }, false],
    ['hyphens', { [TAG.dateTime]: { ascii: '2023-07-04 14:05:09' } }, false],
    ['a date stored as a number', { [TAG.dateTime]: { long: 5 } }, false],
  ] as [string, TagMap, boolean][])('dates: %s', (_name, tags, dated) => {
    const { takenAt } = readJpegExif(jpegWith(exifSegment(tiffBlock(tags))));
    expect(takenAt).toBe(dated ? new Date(2023, 6, 4, 14, 5, 9).getTime() : undefined);
  });

  it('reads the wall-clock time in the local zone, whatever the zone', () => {
    const bytes = jpegWith(exifSegment(tiffBlock(camera)));
    const seen = ['America/New_York', 'Asia/Tokyo'].map((zone) => {
      process.env.TZ = zone;
      const taken = new Date(readJpegExif(bytes).takenAt!);
      return {
        clock: [taken.getHours(), taken.getMinutes(), taken.getDate()],
        ms: taken.getTime(),
      };
    });
    expect(seen[0]!.clock).toEqual([14, 5, 4]);
    expect(seen[1]!.clock).toEqual([14, 5, 4]);
    expect(seen[0]!.ms - seen[1]!.ms).toBe(13 * 3600 * 1000);
  });

  it('carries out-of-range values into the next unit', () => {
    expect(localExifTime('2023:12:31 24:00:00')).toBe(new Date(2024, 0, 1).getTime());
  });

  it.each([
    [
      'a position of 0, 0',
      { [TAG.lat]: { rational: dms(0, 0, 0) }, [TAG.lon]: { rational: dms(0, 0, 0) } },
    ],
    ['a latitude alone', { [TAG.lat]: { rational: dms(12, 0, 0) } }],
    [
      'two components',
      {
        [TAG.lat]: {
          rational: [
            [1, 1],
            [2, 1],
          ],
        },
        [TAG.lon]: { rational: dms(1, 0, 0) },
      },
    ],
  ] as [string, TagMap][])('no position for %s', (_name, gps) => {
    const record = readJpegExif(jpegWith(exifSegment(tiffBlock({ [TAG.gpsIfd]: { ifd: gps } }))));
    expect(record).toEqual({});
  });

  it('reads a zero denominator as 0 and a lower-case reference as north', () => {
    const gps: TagMap = {
      [TAG.latRef]: { ascii: 's' },
      [TAG.lat]: {
        rational: [
          [10, 1],
          [30, 0],
          [0, 1],
        ],
      },
      [TAG.lon]: { rational: dms(5, 0, 0) },
    };
    const record = readJpegExif(jpegWith(exifSegment(tiffBlock({ [TAG.gpsIfd]: { ifd: gps } }))));
    expect(record).toEqual({ lat: 10, lon: 5 });
  });

  it('gives an empty record for what it cannot read', () => {
    const good = jpegWith(exifSegment(tiffBlock(camera)));
    const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const brokenOffset = good.slice();
    // IFD0's offset pointing far past the end.
    new DataView(brokenOffset.buffer).setUint32(2 + 4 + 6 + 4, 0xfffffff0, true);
    for (const bytes of [png, good.slice(0, 30), brokenOffset, jpegWith(xmpSegment())]) {
      expect(readJpegExif(bytes)).toEqual({});
    }
  });
});

describe('hideExif', () => {
  it('hides every Exif segment from a reader and changes nothing else', () => {
    const jpeg = jpegWith(
      exifSegment(tiffBlock(camera)),
      xmpSegment(),
      exifSegment(tiffBlock(camera)),
    );
    const hidden = jpeg.slice();
    hideExif(hidden);
    expect(readJpegExif(hidden)).toEqual({});
    const changed = [...hidden.keys()].filter((at) => hidden[at] !== jpeg[at]);
    expect(changed).toHaveLength(2);
  });
});
