// Finds a word across a 500-page text-heavy document the way the find bar
// does (each page's text read once through the registry, then counted), and
// prints the time to all matches, cold and with the page texts cached.
// Figures only.

import { PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import { it } from 'vitest';
import { loadPdf } from '../src/document/pdf';
import { registerDoc, unregisterDoc } from '../src/document/registry';
import { countMatchesPerPage } from '../src/find/search';

const PAGES = 500;
const TAB = 'bench-find';

async function document(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= PAGES; i++) {
    const page = doc.addPage([612, 792]);
    for (let k = 0; k < 40; k++) {
      const word = k % 7 === 0 ? 'anchor bolt' : 'rebar spacing';
      page.drawText(`Page ${i} line ${k}: verify ${word} per detail ${k}/S-${i}`, {
        x: 40,
        y: 750 - 18 * k,
        size: 10,
        font,
      });
    }
  }
  return doc.save();
}

it(`finds a word across ${PAGES} pages`, { timeout: 600_000 }, async () => {
  const bytes = await document();
  const copy = bytes.slice();
  registerDoc(TAB, await loadPdf(bytes), copy);
  try {
    for (const run of ['first search', 'second search (texts cached)']) {
      const start = performance.now();
      const counts = await countMatchesPerPage(TAB, PAGES, 'anchor bolt', () => true);
      const ms = performance.now() - start;
      const total = counts?.reduce((sum, n) => sum + n, 0) ?? 0;
      console.log(`${run}: ${total} matches on ${PAGES} pages in ${ms.toFixed(0)} ms`);
    }
  } finally {
    unregisterDoc(TAB);
  }
});
