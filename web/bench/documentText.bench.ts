// Builds the AI document context of a 500-page text document in text mode
// (every page's text read through the registry, marked and checked) and
// prints the time and the size of what would be sent. Figures only.

import { PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import { it } from 'vitest';
import { buildDocumentContent } from '../src/ai/documentContext';
import { loadPdf } from '../src/document/pdf';
import { registerDoc, unregisterDoc } from '../src/document/registry';
import { useAiStore } from '../src/stores/aiStore';
import { useDocStore } from '../src/stores/docStore';

const PAGES = 500;
const TAB = 'bench-ai-text';

async function document(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= PAGES; i++) {
    const page = doc.addPage([612, 792]);
    for (let k = 0; k < 12; k++) {
      page.drawText(`Item ${i}.${k}: replace flashing at eave, 24 LF @ $8.50`, {
        x: 40,
        y: 750 - 18 * k,
        size: 10,
        font,
      });
    }
  }
  return doc.save();
}

it(`builds the text context of ${PAGES} pages`, { timeout: 600_000 }, async () => {
  const bytes = await document();
  // The renderer takes over the bytes it parses: it gets a copy.
  registerDoc(TAB, await loadPdf(bytes.slice()), bytes);
  useDocStore.getState().initDoc(TAB, { pageCount: PAGES, pageSizes: [], fileSize: bytes.length });
  useAiStore.setState((s) => ({ settings: { ...s.settings, visualMode: false } }));
  try {
    for (const run of ['first build', 'second build (texts cached)']) {
      const start = performance.now();
      const content = await buildDocumentContent(TAB, 'Summarize');
      const ms = performance.now() - start;
      const chars = content.reduce(
        (sum, block) => sum + ('text' in block ? block.text.length : 0),
        0,
      );
      console.log(
        `${run}: ${PAGES} pages, ${chars.toLocaleString('en-US')} characters in ${ms.toFixed(0)} ms`,
      );
    }
  } finally {
    unregisterDoc(TAB);
  }
});
