// Rotates, undoes and deletes a page of drawing sets of 8 and 300 sheets the
// way the toolbar does, and prints the time of each step from the click until
// the tab shows the new document: the first edit once the editable document
// was made ahead (as opening does once the view is idle), the first edit
// without it, and later edits. Figures only.

import { PDFDocument, rgb, StandardFonts } from '@cantoo/pdf-lib';
import { it } from 'vitest';
import { deletePages, rotatePages, undo } from '../src/document/operations';
import { preparePageGraph } from '../src/document/pages/pageOps';
import { fakeDisk, openTab, resetStores } from '../src/testing/openedTab';

async function drawingSet(sheets: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= sheets; i++) {
    const page = doc.addPage([2592, 1728]); // ARCH D, landscape
    for (let k = 0; k < 300; k++) {
      const x = (k * 37) % 2400;
      const y = (k * 53) % 1600;
      page.drawLine({ start: { x, y }, end: { x: x + 120, y: y + 40 }, color: rgb(0, 0, 0) });
    }
    page.drawText(`SHEET A-${String(i).padStart(3, '0')}`, { x: 2210, y: 120, size: 14, font });
  }
  return doc.save();
}

async function timed(label: string, step: () => Promise<unknown>): Promise<void> {
  const start = performance.now();
  await step();
  console.log(`  ${label}: ${(performance.now() - start).toFixed(0)} ms`);
}

for (const sheets of [8, 300]) {
  it(`edits pages of a ${sheets}-sheet set`, { timeout: 600_000 }, async () => {
    resetStores();
    const path = `/bench/set-${sheets}.pdf`;
    fakeDisk({ [path]: await drawingSet(sheets) });
    const tabId = await openTab(path);
    console.log(`${sheets} sheets:`);
    await timed('editable document made ahead (off the view)', () => preparePageGraph(tabId));
    await timed('first rotate, made ahead', () => rotatePages(tabId, [2], 90));
    await timed('rotate', () => rotatePages(tabId, [3], 90));
    await timed('undo', () => undo(tabId));
    await timed('delete', () => deletePages(tabId, [4]));
    await timed('undo delete', () => undo(tabId));
    resetStores();
    fakeDisk({ [path]: await drawingSet(sheets) });
    const unprepared = await openTab(path);
    await timed('first rotate, not made ahead', () => rotatePages(unprepared, [2], 90));
    resetStores();
  });
}
