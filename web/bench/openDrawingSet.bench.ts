// Opens a 200-page drawing set the way a tab opens it, and with pdf.js alone,
// and prints the time until the first page's text is available and the memory
// held. Figures only: nothing here passes or fails on timing.

import { PDFDocument, rgb, StandardFonts } from '@cantoo/pdf-lib';
import * as pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs';
import { it } from 'vitest';
import { fakeIpc } from '../src/native/fakeIpc';

const PAGES = 200;
const RUNS = 5;

async function drawingSet(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= PAGES; i++) {
    const page = doc.addPage([2592, 1728]); // ARCH D, landscape
    for (let k = 0; k < 300; k++) {
      const x = (k * 37) % 2400;
      const y = (k * 53) % 1600;
      page.drawLine({
        start: { x, y },
        end: { x: x + 120, y: y + 40 },
        thickness: 1,
        color: rgb(0, 0, 0),
      });
    }
    page.drawRectangle({
      x: 2200,
      y: 40,
      width: 350,
      height: 160,
      borderWidth: 2,
      borderColor: rgb(0, 0, 0),
    });
    page.drawText(`SHEET A-${String(i).padStart(3, '0')}  FLOOR PLAN LEVEL ${i}`, {
      x: 2210,
      y: 120,
      size: 14,
      font,
    });
  }
  return doc.save();
}

const heldBytes = () => {
  (globalThis as { gc?: () => void }).gc?.();
  const { heapUsed, arrayBuffers } = process.memoryUsage();
  return heapUsed + arrayBuffers;
};

const mib = (bytes: number) => `${(bytes / 1048576).toFixed(1)} MiB`;
const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function pdfjsAlone(
  bytes: Uint8Array,
): Promise<{ ms: number; held: number; release: () => Promise<void> }> {
  const before = heldBytes();
  const start = performance.now();
  const pdf = await pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false }).promise;
  const text = await (await pdf.getPage(1)).getTextContent();
  const ms = performance.now() - start;
  if (text.items.length === 0) throw new Error('no text on page 1');
  return { ms, held: heldBytes() - before, release: () => pdf.destroy() };
}

async function openAsTab(bytes: Uint8Array) {
  const { useAppStore } = await import('../src/stores/appStore');
  const { openPdfBytes } = await import('../src/document/open');
  const registry = await import('../src/document/registry');
  const before = heldBytes();
  const start = performance.now();
  await openPdfBytes(bytes.slice(), 'Drawing set.pdf');
  const tabId = useAppStore.getState().tabs.at(-1)!.id;
  const text = await registry.getPageText(tabId, 1);
  const ms = performance.now() - start;
  if (!text) throw new Error('no text on page 1');
  const registered = registry.getDocEntry(tabId)!.originalBytes.length;
  return {
    ms,
    held: heldBytes() - before,
    registered,
    release: async () => {
      registry.unregisterDoc(tabId);
      useAppStore.getState().closeTab(tabId);
      await new Promise((resolve) => setTimeout(resolve, 0));
    },
  };
}

it('opens a 200-page drawing set', { timeout: 600_000 }, async () => {
  fakeIpc();
  const bytes = await drawingSet();
  console.log(`drawing set: ${PAGES} pages, ${mib(bytes.length)}`);

  const alone: number[] = [];
  const tab: number[] = [];
  let aloneHeld = 0;
  let tabHeld = 0;
  let registered = 0;
  for (let run = 0; run < RUNS; run++) {
    const a = await pdfjsAlone(bytes);
    alone.push(a.ms);
    aloneHeld = a.held;
    await a.release();
    const t = await openAsTab(bytes);
    tab.push(t.ms);
    tabHeld = t.held;
    registered = t.registered;
    await t.release();
  }
  const ratio = median(tab) / median(alone);
  console.log(
    `pdf.js alone, first page text: median ${median(alone).toFixed(1)} ms; held ${mib(aloneHeld)}`,
  );
  console.log(
    `open as a tab, first page text: median ${median(tab).toFixed(1)} ms; held ${mib(tabHeld)}`,
  );
  console.log(`ratio ${ratio.toFixed(2)} (goal: at most 1.2)`);
  console.log(
    `registry holds ${mib(registered)} of bytes (${registered === bytes.length ? 'one copy as opened' : 'MORE than one copy'})`,
  );
});
