// Camera-like photos for the photo tests: a picture drawn by ImageMagick with an EXIF block of our own
// (orientation, DateTimeOriginal, GPS) put in front of its first segment.

import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { crc32, deflateSync } from 'node:zlib';

const SHORT = 3;
const LONG = 4;
const ASCII = 2;
const RATIONAL = 5;

// A little-endian TIFF block: IFD0 with the optional Orientation and pointers to an Exif and a GPS directory.
function tiff({ orientation, dateTimeOriginal, gps }) {
  const buffer = Buffer.alloc(1024);
  let end = 8;
  const directory = (entries) => {
    const at = end;
    end += 2 + entries.length * 12 + 4;
    buffer.writeUInt16LE(entries.length, at);
    entries.forEach(([tag, type, count, write], i) => {
      const entry = at + 2 + i * 12;
      buffer.writeUInt16LE(tag, entry);
      buffer.writeUInt16LE(type, entry + 2);
      buffer.writeUInt32LE(count, entry + 4);
      write(entry + 8);
    });
    return at;
  };
  const inline = (value, size = 4) => (at) =>
    size === 2 ? buffer.writeUInt16LE(value, at) : buffer.writeUInt32LE(value, at);
  const outside = (bytes) => (at) => {
    buffer.writeUInt32LE(end, at);
    bytes.copy(buffer, end);
    end += bytes.length;
  };
  const text = (value) => {
    const bytes = Buffer.from(`${value}\0`, 'latin1');
    return [ASCII, bytes.length, bytes.length <= 4 ? (at) => bytes.copy(buffer, at) : outside(bytes)];
  };
  // Degrees, minutes and seconds in hundredths; a null denominator writes a broken fraction.
  const rational = (degrees, denominator = 1) => {
    const d = Math.floor(degrees);
    const m = Math.floor((degrees - d) * 60);
    const s = Math.round(((degrees - d) * 60 - m) * 60 * 100);
    const bytes = Buffer.alloc(24);
    [[d, denominator], [m, 1], [s, 100]].forEach(([n, q], i) => {
      bytes.writeUInt32LE(n, i * 8);
      bytes.writeUInt32LE(q, i * 8 + 4);
    });
    return [RATIONAL, 3, outside(bytes)];
  };

  buffer.write('II', 0, 'latin1');
  buffer.writeUInt16LE(42, 2);
  buffer.writeUInt32LE(8, 4);
  // IFD0 first, its sub-directories after it: the pointers are filled in once those are written.
  const ifd0 = [];
  if (orientation) ifd0.push([0x0112, SHORT, 1, inline(orientation, 2)]);
  const pointers = [];
  if (dateTimeOriginal) pointers.push(0x8769);
  if (gps) pointers.push(0x8825);
  const slots = {};
  for (const tag of pointers) ifd0.push([tag, LONG, 1, (at) => (slots[tag] = at)]);
  directory(ifd0);
  if (dateTimeOriginal) {
    const at = directory([[0x9003, ...text(dateTimeOriginal)]]);
    buffer.writeUInt32LE(at, slots[0x8769]);
  }
  if (gps) {
    const at = directory([
      [1, ...text(gps.lat < 0 ? 'S' : 'N')],
      [2, ...rational(Math.abs(gps.lat), gps.brokenLatitude ? 0 : 1)],
      [3, ...text(gps.lon < 0 ? 'W' : 'E')],
      [4, ...rational(Math.abs(gps.lon))],
    ]);
    buffer.writeUInt32LE(at, slots[0x8825]);
  }
  return buffer.subarray(0, end);
}

export function exifApp1(exif) {
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff(exif)]);
  return Buffer.concat([Buffer.from([0xff, 0xe1, (body.length + 2) >> 8, (body.length + 2) & 0xff]), body]);
}

// A JPEG of the size, the left half in one colour and the right in another, with the EXIF block.
export function cameraJpeg(path, { width, height, left = 'red', right = 'blue', label = '', ...exif }) {
  execFileSync('convert', [
    '-size', `${width}x${height}`, `xc:${left}`,
    '-fill', right, '-draw', `rectangle ${width / 2},0 ${width},${height}`,
    ...(label ? ['-fill', 'white', '-pointsize', String(Math.round(height / 6)), '-gravity', 'center', '-annotate', '0', label] : []),
    '-quality', '85', `${path}.plain.jpg`,
  ]);
  const jpeg = readFileSync(`${path}.plain.jpg`);
  execFileSync('rm', [`${path}.plain.jpg`]);
  writeFileSync(path, Buffer.concat([jpeg.subarray(0, 2), exifApp1(exif), jpeg.subarray(2)]));
}

// A valid PNG of this size in a few kilobytes: one bit a pixel, every pixel white. Anything that decodes it whole
// needs memory for every pixel.
export function vastPng(width, height) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const framed = Buffer.alloc(body.length + 8);
    framed.writeUInt32BE(data.length, 0);
    body.copy(framed, 4);
    framed.writeUInt32BE(crc32(body), body.length + 4);
    return framed;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([1, 0, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + Math.ceil(width / 8), 0xff);
  row[0] = 0;
  const pixels = deflateSync(Buffer.concat(new Array(height).fill(row)), { level: 9 });
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', pixels),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
