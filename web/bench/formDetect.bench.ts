// Printed-box detection on a dense form page and on the first pages of a
// drawing set, with the second call at the same version; and adopting the
// native fields of a 100-page form with 2,000 fields, page by page as the
// form builder of each page does. Figures only: nothing here passes or fails on timing.

import { PDFDocument, rgb } from '@cantoo/pdf-lib';
import { it } from 'vitest';
import { widgetsToAdopt } from '../src/canvas/forms/adoption';
import { detectPrintedBoxes, findPrintedBoxes } from '../src/canvas/forms/printedBoxes';
import { getPageFormFields } from '../src/document/forms/formWidgets';
import { loadPdf } from '../src/document/pdf';
import { getPdf, registerDoc, unregisterDoc } from '../src/document/registry';
import { fakeIpc } from '../src/native/fakeIpc';
import { useAnnotStore } from '../src/stores/annotStore';
import { parsedPageKey } from '../src/stores/pictureKeys';

const FRAME_MS = 16.7;

async function densePage(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([612, 792]);
  for (let i = 0; i < 500; i++) {
    const x = 20 + (i % 20) * 29;
    const y = 20 + Math.floor(i / 20) * 30;
    const square = i % 3 === 0;
    page.drawRectangle({
      x,
      y,
      width: square ? 12 : 28,
      height: square ? 12 : 10,
      borderWidth: 0.5,
      borderColor: rgb(0, 0, 0),
    });
  }
  return doc.save();
}

/** ARCH D sheets of linework with a title block of boxed cells. */
async function drawingSet(pages: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage([2592, 1728]);
    for (let k = 0; k < 300; k++) {
      const x = (k * 37) % 2400;
      const y = (k * 53) % 1600;
      page.drawLine({ start: { x, y }, end: { x: x + 120, y: y + 40 }, thickness: 1 });
    }
    for (let row = 0; row < 6; row++) {
      page.drawRectangle({
        x: 2200,
        y: 40 + row * 26,
        width: 350,
        height: 24,
        borderWidth: 1,
        borderColor: rgb(0, 0, 0),
      });
    }
  }
  return doc.save();
}

async function bigForm(pages: number, perPage: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const form = doc.getForm();
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage([612, 792]);
    for (let i = 0; i < perPage; i++) {
      const at = { x: 40 + (i % 2) * 280, y: 40 + Math.floor(i / 2) * 70, width: 240, height: 18 };
      if (i % 5 === 4)
        form.createCheckBox(`p${p}.check${i}`).addToPage(page, { ...at, width: 12, height: 12 });
      else form.createTextField(`p${p}.text${i}`).addToPage(page, at);
    }
  }
  return doc.save();
}

async function opened(tabId: string, bytes: Uint8Array) {
  registerDoc(tabId, await loadPdf(bytes.slice()), bytes);
}

const ms = (value: number) => `${value.toFixed(2)} ms`;

async function timeDetection(tabId: string, pages: number, label: string) {
  const first: number[] = [];
  const second: number[] = [];
  let boxes = 0;
  for (let page = 1; page <= pages; page++) {
    let start = performance.now();
    boxes += (await detectPrintedBoxes(tabId, page, parsedPageKey(1, page))).length;
    first.push(performance.now() - start);
    start = performance.now();
    await detectPrintedBoxes(tabId, page, parsedPageKey(1, page));
    second.push(performance.now() - start);
  }
  const mean = (values: number[]) => values.reduce((a, b) => a + b, 0) / values.length;
  console.log(
    `${label}: ${pages} page(s), ${boxes} boxes; first read ${ms(mean(first))} per page (max ${ms(Math.max(...first))}); ` +
      `again for the same page ${ms(mean(second))} per page`,
  );
}

it('detects printed boxes and adopts native fields', { timeout: 600_000 }, async () => {
  fakeIpc();
  await opened('dense', await densePage());
  await timeDetection('dense', 1, 'dense form page (500 rectangles)');
  // The walk alone: the part that runs on the page's thread (the renderer parses in its worker).
  const page = await getPdf('dense')!.getPage(1);
  const list = await page.getOperatorList({ annotationMode: 0 });
  const walks: number[] = [];
  for (let run = 0; run < 5; run++) {
    const walk = performance.now();
    findPrintedBoxes(list, page.getViewport({ scale: 1 }));
    walks.push(performance.now() - walk);
  }
  console.log(
    `dense form page: the walk of ${list.fnArray.length} operators ${walks.map(ms).join(', ')} (cold first)`,
  );
  unregisterDoc('dense');

  await opened('set', await drawingSet(50));
  await timeDetection('set', 50, 'drawing set');
  unregisterDoc('set');

  const PAGES = 100;
  await opened('form', await bigForm(PAGES, 20));
  const store = useAnnotStore.getState();
  let longest = 0;
  const start = performance.now();
  for (let page = 1; page <= PAGES; page++) {
    const widgets = await getPageFormFields('form', page);
    // What runs in one go on the page's thread once the widgets have arrived.
    const step = performance.now();
    const fields = (useAnnotStore.getState().annots.form ?? []).filter(
      (a) => a.type === 'formfield' && a.page === page,
    );
    store.appendAnnots(
      'form',
      widgetsToAdopt(widgets, fields as never[], page, store.signerFor('form')),
    );
    longest = Math.max(longest, performance.now() - step);
  }
  const total = performance.now() - start;
  const adopted = useAnnotStore.getState().annots.form?.length ?? 0;
  console.log(
    `100-page form, ${adopted} native fields adopted: ${ms(total)} in all, ${ms(total / PAGES)} per page; ` +
      `longest step on the page's thread ${ms(longest)} (a frame is ${FRAME_MS} ms)`,
  );
  unregisterDoc('form');
});
