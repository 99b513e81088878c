/// <reference types="node" />
// The independent tools the saved files are checked with (Debian qpdf and
// poppler-utils). Tests that need one skip with a message when it is absent.

import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function hasTool(name: string): boolean {
  return spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;
}

export const TOOLS_PRESENT = ['qpdf', 'pdfinfo', 'pdftoppm'].every(hasTool);
export const TOOLS_MISSING_MESSAGE =
  'qpdf or poppler-utils is not installed: skipping the file checks';

/** Runs `tool` on the bytes written to a temporary file; the tool's standard output. */
export function runOnPdf(
  bytes: Uint8Array,
  tool: string,
  args: (file: string) => string[],
): Buffer {
  const dir = mkdtempSync(join(tmpdir(), 'pdf-check-'));
  try {
    const file = join(dir, 'doc.pdf');
    writeFileSync(file, bytes);
    return execFileSync(tool, args(file), { maxBuffer: 256 * 1024 * 1024 });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** `qpdf --check`; throws with qpdf's report when the file has errors or warnings. */
export function qpdfCheck(bytes: Uint8Array): string {
  return runOnPdf(bytes, 'qpdf', (file) => ['--check', file]).toString();
}

export function qpdfAttachment(bytes: Uint8Array, name: string): string {
  return runOnPdf(bytes, 'qpdf', (file) => [`--show-attachment=${name}`, file]).toString();
}

export function qpdfAttachments(bytes: Uint8Array): string {
  return runOnPdf(bytes, 'qpdf', (file) => ['--list-attachments', file]).toString();
}

interface QpdfJson {
  qpdf: [unknown, Record<string, { value?: Record<string, unknown> }>];
  acroform?: { fields: { fullname: string; fieldtype: string }[] };
}

export function qpdfJson(bytes: Uint8Array): QpdfJson {
  return JSON.parse(runOnPdf(bytes, 'qpdf', (file) => ['--json=2', file]).toString()) as QpdfJson;
}

/** Every object dictionary of the file, as qpdf reads it. */
export function qpdfObjects(bytes: Uint8Array): Record<string, unknown>[] {
  return Object.values(qpdfJson(bytes).qpdf[1]).flatMap((entry) =>
    entry.value && typeof entry.value === 'object' ? [entry.value] : [],
  );
}

export function pdfinfoPages(bytes: Uint8Array): number {
  const info = runOnPdf(bytes, 'pdfinfo', (file) => [file]).toString();
  return Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
}

/** Page `page` rendered by poppler at 72 dpi as raw greyscale: width, height, pixels. */
export function renderGrey(bytes: Uint8Array, page = 1) {
  const pgm = runOnPdf(bytes, 'pdftoppm', (file) => [
    '-gray',
    '-r',
    '72',
    '-f',
    String(page),
    '-l',
    String(page),
    file,
  ]);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString('latin1'))!;
  const width = Number(header[1]);
  const height = Number(header[2]);
  return {
    width,
    height,
    pixels: pgm.subarray(header[0].length),
    at: (x: number, y: number) => pgm[header[0].length + y * width + x]!,
  };
}

/** The darkest grey level in a rectangle of the rendering (255 = white). */
export function darkest(
  render: ReturnType<typeof renderGrey>,
  x: number,
  y: number,
  w: number,
  h: number,
): number {
  let min = 255;
  for (let j = y; j < y + h; j++)
    for (let i = x; i < x + w; i++) min = Math.min(min, render.at(i, j));
  return min;
}

export function pdftotext(bytes: Uint8Array): string {
  return runOnPdf(bytes, 'pdftotext', (file) => [file, '-']).toString();
}
