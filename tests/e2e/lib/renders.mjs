// A saved file as other viewers draw it: poppler (pdftoppm) and Ghostscript, each rendering the first page in
// grey at two pixels per point, read back as pixels; a screenshot of the window likewise; and the form's widgets as qpdf reads them, in page points
// from the top-left corner.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const INK = 128;
const DPI = 144;
const PIXELS_PER_POINT = DPI / 72;

/** A binary PGM file as {width, height, pixels, scale}, `scale` pixels to the unit its boxes are given in. */
function readPgm(bytes, scale) {
  let at = 0;
  const token = () => {
    for (;;) {
      while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
      if (bytes[at] !== 0x23) break;
      // A comment runs to the end of its line.
      while (bytes[at] !== 0x0a) at++;
    }
    const start = at;
    while (!/\s/.test(String.fromCharCode(bytes[at]))) at++;
    return bytes.subarray(start, at).toString('latin1');
  };
  if (token() !== 'P5') throw new Error('not a binary PGM file');
  const width = Number(token());
  const height = Number(token());
  token();
  return { width, height, pixels: bytes.subarray(at + 1, at + 1 + width * height), scale };
}

const VIEWERS = {
  poppler: (file, out) => {
    execFileSync('pdftoppm', ['-gray', '-r', String(DPI), '-singlefile', '-f', '1', '-l', '1', file, out]);
    return `${out}.pgm`;
  },
  ghostscript: (file, out) => {
    execFileSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pgmraw', `-r${DPI}`, '-dFirstPage=1',
      '-dLastPage=1', `-sOutputFile=${out}.pgm`, file]);
    return `${out}.pgm`;
  },
};

/** The first page of the file as poppler and as Ghostscript draw it. */
export function renders(file) {
  const folder = mkdtempSync(join(tmpdir(), 'renders-'));
  try {
    return Object.fromEntries(
      Object.entries(VIEWERS).map(([viewer, draw]) => [viewer, readPgm(readFileSync(draw(file, join(folder, viewer))), PIXELS_PER_POINT)]),
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const inside = ({ width, height, scale }, { x, y, w, h }) => ({
  left: Math.max(0, Math.ceil(x * scale)),
  top: Math.max(0, Math.ceil(y * scale)),
  right: Math.min(width, Math.floor((x + w) * scale)),
  bottom: Math.min(height, Math.floor((y + h) * scale)),
});

/** A PNG screenshot of the window in grey, its boxes in the window's CSS pixels. */
export function screenGray(png) {
  return readPgm(execFileSync('convert', ['png:-', '-colorspace', 'Gray', '-depth', '8', 'pgm:-'], { input: png, maxBuffer: 64 * 1024 * 1024 }), 1);
}

/** The mean grey of the box, from 0 (black) to 255 (white). */
export function meanGrey(image, box) {
  const { left, top, right, bottom } = inside(image, box);
  let sum = 0;
  for (let row = top; row < bottom; row++) {
    for (let col = left; col < right; col++) sum += image.pixels[row * image.width + col];
  }
  return sum / Math.max(1, (right - left) * (bottom - top));
}

/** How many dark pixels the box holds (page points from the top-left). */
export function inkIn(image, box) {
  const { left, top, right, bottom } = inside(image, box);
  let count = 0;
  for (let row = top; row < bottom; row++) {
    for (let col = left; col < right; col++) if (image.pixels[row * image.width + col] < INK) count++;
  }
  return count;
}

/** The runs of rows with ink inside the box, top to bottom, as [top, height] in points: the lines of its text. */
export function inkLines(image, box) {
  const { left, top, right, bottom } = inside(image, box);
  const lines = [];
  let start = -1;
  for (let row = top; row <= bottom; row++) {
    let dark = false;
    for (let col = left; row < bottom && col < right && !dark; col++) dark = image.pixels[row * image.width + col] < INK;
    if (dark && start < 0) start = row;
    if (!dark && start >= 0) {
      lines.push([(start - top) / image.scale, (row - start) / image.scale]);
      start = -1;
    }
  }
  return lines;
}

/** qpdf's JSON objects of the file by their "n 0 R" names, with a reader that follows references. */
export function qpdfObjects(file) {
  const json = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=qpdf', file], { encoding: 'utf8' }));
  const objects = Object.fromEntries(
    Object.entries(json.qpdf[1]).map(([key, value]) => [key.replace(/^obj:/, ''), value.value ?? value.stream?.dict]),
  );
  const get = (ref) => (typeof ref === 'string' && objects[ref] ? objects[ref] : ref);
  return { objects, get };
}

/**
 * The form's dictionary, and every widget with its field's full name and type ("/Tx", "/Btn", "/Ch"), its box in
 * page points from the top-left corner of its page, its appearance state and the appearance string that applies.
 */
export function formOf(file) {
  const { objects, get } = qpdfObjects(file);
  const catalog = Object.values(objects).find((o) => o && o['/Type'] === '/Catalog');
  const heightOf = (page) => {
    const [, y1, , y2] = get(get(page)['/MediaBox']).map(Number);
    return Math.abs(y2 - y1);
  };
  const acroForm = get(catalog['/AcroForm']);
  const widgets = [];
  const visit = (ref, parent = {}) => {
    const field = get(ref);
    const partial = typeof field['/T'] === 'string' ? field['/T'].replace(/^u:/, '') : undefined;
    const name = partial === undefined ? parent.name : parent.name ? `${parent.name}.${partial}` : partial;
    const da = field['/DA'] ?? parent.da;
    const type = field['/FT'] ?? parent.type;
    const kids = get(field['/Kids']);
    if (Array.isArray(kids)) for (const kid of kids) visit(kid, { name, da, type });
    if (field['/Subtype'] === '/Widget') {
      const [x1, y1, x2, y2] = get(field['/Rect']).map(Number);
      const box = { x: Math.min(x1, x2), y: heightOf(field['/P']) - Math.max(y1, y2), w: Math.abs(x2 - x1), h: Math.abs(y2 - y1) };
      widgets.push({ name, type, box, state: field['/AS'], da: da?.replace(/^u:/, '') });
    }
  };
  for (const ref of get(acroForm['/Fields'])) visit(ref);
  const resources = get(acroForm['/DR']);
  const fonts = Object.keys(get(resources?.['/Font']) ?? {});
  return { acroForm, widgets, fonts, get };
}

/** The font names an appearance string names. */
export const fontsNamed = (da) => [...(da ?? '').matchAll(/\/([^\s/]+)\s+[-+\d.]+\s+Tf/g)].map((m) => `/${m[1]}`);
