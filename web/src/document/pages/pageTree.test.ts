import { PDFDocument } from '@cantoo/pdf-lib';
import { describe, expect, it } from 'vitest';
import { makePdf } from '../../testing/pdfFixtures';
import { pageTexts } from '../../testing/pdfReading';
import { qpdfCheck, TOOLS_PRESENT } from '../../testing/pdfTools';
import { loadPdf } from '../pdf';
import { LOAD_OPTIONS } from '../save/saveOptions';
import { wholeFileBytes } from '../save/wholeFile';
import { setPageList } from './pageTree';

/** Whether every page's chain of parents, as pdf-lib follows it for inherited entries, ends at the root. */
function parentsReachRoot(lib: PDFDocument): boolean {
  const root = lib.catalog.Pages();
  return lib.getPages().every((page) => {
    let node = page.node.Parent();
    for (let up = node?.Parent(); up; up = up.Parent()) node = up;
    return node === root;
  });
}

/** Each page's text as pdf.js reads it, the page count pdf-lib finds and whether its parents lead to the root. */
async function readPages(bytes: Uint8Array) {
  const pdf = await loadPdf(bytes.slice());
  try {
    const texts = await pageTexts(pdf);
    const lib = await PDFDocument.load(bytes, LOAD_OPTIONS);
    return { texts, libCount: lib.getPageCount(), parented: parentsReachRoot(lib) };
  } finally {
    await pdf.loadingTask.destroy();
  }
}

const SEVEN = Array.from({ length: 7 }, (): [number, number] => [612, 792]);
const reversed = Array.from({ length: 7 }, (_, i) => `Page ${7 - i}`);

describe('setPageList', () => {
  it.each([
    ['under the root', Infinity],
    ['in nodes of two kids, three levels deep', 2],
    ['in nodes of three kids, the last one short', 3],
  ])('lists the pages in the order given, %s, and an edit relinks them', async (_, kids) => {
    const lib = await PDFDocument.load(await makePdf({ text: 'Page', pages: SEVEN }), LOAD_OPTIONS);
    setPageList(lib, [...lib.getPages()].reverse(), kids);
    expect(lib.getPageCount()).toBe(7);
    const written = await wholeFileBytes(lib);
    if (TOOLS_PRESENT) qpdfCheck(written);
    expect(await readPages(written)).toEqual({ texts: reversed, libCount: 7, parented: true });

    // As a page edit of the written document does: its pages relinked under the root.
    const edited = await PDFDocument.load(written, LOAD_OPTIONS);
    const pages = edited.getPages();
    setPageList(edited, [pages[6]!, pages[0]!]);
    expect(await readPages(await edited.save())).toEqual({
      texts: ['Page 1', 'Page 7'],
      libCount: 2,
      parented: true,
    });
  });
});
