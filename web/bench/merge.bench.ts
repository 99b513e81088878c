// Merges 20 text-heavy PDFs of 50 pages each the way the Merge dialog does
// (parse every file, copy its pages, write the result, as its writer worker does) and the same files
// with qpdf (the floor), and prints both times. Figures only.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import { it } from 'vitest';
import { mergeSources, parseSource } from '../src/document/pages/merge';

const FILES = 20;
const PAGES = 50;

async function sourceFile(n: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= PAGES; i++) {
    const page = doc.addPage([612, 792]);
    for (let k = 0; k < 40; k++) {
      page.drawText(`File ${n}, page ${i}, line ${k}: change order, T&M ticket, close-out`, {
        x: 40,
        y: 750 - 18 * k,
        size: 10,
        font,
      });
    }
  }
  return doc.save();
}

const allPages = Array.from({ length: PAGES }, (_, i) => i + 1);

it(`merges ${FILES} PDFs of ${PAGES} pages`, { timeout: 600_000 }, async () => {
  const files = await Promise.all(Array.from({ length: FILES }, (_, n) => sourceFile(n + 1)));
  const dir = mkdtempSync(join(tmpdir(), 'merge-bench-'));
  try {
    const paths = files.map((bytes, n) => {
      const path = join(dir, `source-${n + 1}.pdf`);
      writeFileSync(path, bytes);
      return path;
    });

    const start = performance.now();
    const parts = [];
    for (const bytes of files) {
      const { source } = await parseSource(bytes);
      parts.push({ source, pages: allPages, markups: [] });
    }
    const merged = await mergeSources(parts);
    const ms = performance.now() - start;
    console.log(`merge: ${ms.toFixed(0)} ms, ${(merged.length / 1048576).toFixed(1)} MiB written`);

    const qpdfStart = performance.now();
    execFileSync('qpdf', ['--empty', '--pages', ...paths, '--', join(dir, 'qpdf.pdf')]);
    const qpdfMs = performance.now() - qpdfStart;
    console.log(`qpdf --empty --pages … -- of the same files: ${qpdfMs.toFixed(0)} ms`);
    console.log(`ratio ${(ms / qpdfMs).toFixed(2)} (goal: at most 3)`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
