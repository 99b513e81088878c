// Saves a 500-page document with 1,000 markups and a filled form the way Save
// builds its bytes: written whole, as an update after the file, and saved again
// over that; rewrites the same file with qpdf (the floor for writing it), and
// prints the times and the peak memory. Figures only.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, rgb, StandardFonts } from '@cantoo/pdf-lib';
import { it } from 'vitest';
import { savedBytes } from '../src/document/save/embedAnnots';
import type { Annot } from '../src/markup';
import { everyMarkup, textField } from '../src/testing/markupFixtures';

const PAGES = 500;
const MARKUPS = 1000;
const FIELDS = 40;

async function document(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= PAGES; i++) {
    const page = doc.addPage([612, 792]);
    for (let k = 0; k < 40; k++) {
      page.drawText(`Line ${k} of page ${i}: estimate, carrier correspondence`, {
        x: 40,
        y: 750 - 18 * k,
        size: 10,
        font,
        color: rgb(0, 0, 0),
      });
    }
  }
  return doc.save();
}

function markups(): Annot[] {
  // The drawn kinds in turn, two to a page; the first pages carry the form.
  const kinds = everyMarkup().filter((a) => a.type !== 'formfield' && a.type !== 'scale');
  const out: Annot[] = [];
  for (let i = 0; i < MARKUPS; i++) {
    const kind = kinds[i % kinds.length];
    out.push({ ...kind, id: `a-${i}`, page: 1 + (i % PAGES) });
  }
  const field = textField();
  for (let i = 0; i < FIELDS; i++) {
    out.push({
      ...field,
      id: `a-f${i}`,
      page: 1 + (i % 10),
      label: `Field ${i}`,
      y: 560 + (i % 4) * 40,
    });
  }
  return out;
}

const mib = (bytes: number) => `${(bytes / 1048576).toFixed(1)} MiB`;

it(
  'saves a 500-page document with 1,000 markups and a filled form',
  { timeout: 600_000 },
  async () => {
    const bytes = await document();
    const annots = markups();
    const values = Object.fromEntries(
      Array.from({ length: FIELDS }, (_, i) => [`field_${i}`, `Value ${i}`]),
    );
    console.log(`document: ${PAGES} pages, ${mib(bytes.length)}; ${annots.length} markups`);

    const dir = mkdtempSync(join(tmpdir(), 'save-bench-'));
    try {
      const rssBefore = process.memoryUsage().rss;
      const timed = async (name: string, save: () => Promise<Uint8Array>) => {
        const start = performance.now();
        const saved = await save();
        const ms = performance.now() - start;
        console.log(`${name}: ${ms.toFixed(0)} ms, ${mib(saved.length)}`);
        return { saved, ms };
      };
      const whole = await timed('save written whole', () => savedBytes(bytes, annots, values));
      const update = await timed('save as an update after the file', () =>
        savedBytes(bytes, annots, values, {}, true),
      );
      const moved = annots.map((a, i) => (i % 100 === 0 ? { ...a, id: `${a.id}-moved` } : a));
      const again = await timed('the next save, 10 markups changed, as an update', () =>
        savedBytes(update.saved, moved, values, {}, true),
      );
      const peak = process.resourceUsage().maxRSS * 1024;
      console.log(`peak RSS ${mib(peak)} (before ${mib(rssBefore)})`);

      const input = join(dir, 'saved.pdf');
      writeFileSync(input, whole.saved);
      const qpdfStart = performance.now();
      execFileSync('qpdf', ['--object-streams=generate', input, join(dir, 'out.pdf')]);
      const qpdfMs = performance.now() - qpdfStart;
      console.log(`qpdf --object-streams=generate of the saved file: ${qpdfMs.toFixed(0)} ms`);
      const ratio = (ms: number) => (ms / qpdfMs).toFixed(2);
      console.log(
        `ratios to qpdf (goal: at most 2): whole ${ratio(whole.ms)}, update ${ratio(update.ms)}, next ${ratio(again.ms)}`,
      );
      console.log(`uptime: ${execFileSync('uptime').toString().trim()}`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  },
);
