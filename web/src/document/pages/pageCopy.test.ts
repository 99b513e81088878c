import { PDFDocument, PDFName, type PDFPage } from '@cantoo/pdf-lib';
import { describe, expect, it } from 'vitest';
import { makeFormPdf, makeInheritedResourcesPdf, makePdf } from '../../testing/pdfFixtures';
import { reading } from '../../testing/pdfReading';
import { LOAD_OPTIONS } from '../save/saveOptions';
import { copyPages } from './pageCopy';

const nodes = (pages: readonly PDFPage[]) => pages.map((page) => page.node);

/** The inherited-resources fixture with a note on page 1 that names its page and a link to page 2. */
async function annotatedInheritedPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.load(await makeInheritedResourcesPdf());
  const [first, second] = doc.getPages();
  const note = doc.context.obj({
    Type: 'Annot',
    Subtype: 'Text',
    Rect: [10, 10, 30, 30],
    P: first!.ref,
  });
  const link = doc.context.obj({
    Type: 'Annot',
    Subtype: 'Link',
    Rect: [40, 40, 90, 60],
    Dest: [second!.ref, PDFName.of('Fit')],
  });
  first!.node.set(PDFName.of('Annots'), doc.context.obj([doc.context.register(note), link]));
  return doc.save({ useObjectStreams: false });
}

describe('copying pages for a merge', () => {
  it.each([
    ['inherited resources, a note naming its page, a link to another page', annotatedInheritedPdf],
    ['a form field on its page', makeFormPdf],
    [
      'text pages',
      () =>
        makePdf({
          text: 'Page',
          pages: [
            [612, 792],
            [300, 400],
          ],
        }),
    ],
  ])('reads as the library copy does, repeats included: %s', async (_, fixture) => {
    const source = await PDFDocument.load(await fixture(), LOAD_OPTIONS);
    const indices = source.getPageCount() > 1 ? [1, 0, 1] : [0, 0];
    const byLibrary = await PDFDocument.create();
    const expected = await byLibrary.copyPages(source, indices);
    const out = await PDFDocument.create();
    const copies = copyPages(out, source, indices);
    expect(reading(out.context, nodes(copies))).toEqual(
      reading(byLibrary.context, nodes(expected)),
    );
  });

  it('leaves the source as it was when the copy is changed', async () => {
    const source = await PDFDocument.load(await makeInheritedResourcesPdf(), LOAD_OPTIONS);
    const before = reading(source.context, nodes(source.getPages()));
    const out = await PDFDocument.create();
    for (const copy of copyPages(out, source, [0, 1])) {
      copy.node.set(PDFName.of('Rotate'), out.context.obj(90));
      copy.node.Resources()!.set(PDFName.of('Font'), out.context.obj({}));
    }
    expect(reading(source.context, nodes(source.getPages()))).toEqual(before);
  });
});
