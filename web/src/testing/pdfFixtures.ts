// Small PDFs made by the tests themselves.

import { degrees, PDFDict, PDFDocument, PDFName, type PDFRef } from '@cantoo/pdf-lib';

export interface FixtureOptions {
  /** Page sizes in points; one 612 × 792 page by default. */
  pages?: [number, number][];
  /** Text drawn on each page (the page number is appended). */
  text?: string;
  /** Rotation of the first page. */
  rotateFirst?: number;
  keywords?: string;
  userPassword?: string;
}

export async function makePdf(options: FixtureOptions = {}): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  (options.pages ?? [[612, 792]]).forEach((size, i) => {
    const page = doc.addPage(size);
    if (options.text !== undefined) page.drawText(`${options.text} ${i + 1}`, { x: 20, y: 20 });
  });
  if (options.rotateFirst) doc.getPage(0).setRotation(degrees(options.rotateFirst));
  if (options.keywords !== undefined) doc.setKeywords([options.keywords]);
  if (options.userPassword !== undefined) {
    doc.encrypt({ userPassword: options.userPassword, ownerPassword: 'owner' });
  }
  return doc.save();
}

/**
 * Two pages under an intermediate page-tree node that holds page 1's
 * resources (its font), as other writers produce: page 1 only has its font
 * through inheritance.
 */
export async function makeInheritedResourcesPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.addPage([612, 792]).drawText('Inherited font text', { x: 20, y: 700 });
  doc.addPage([612, 792]);
  const { context } = doc;
  const rootRef = doc.catalog.get(PDFName.of('Pages')) as PDFRef;
  const [first, second] = doc.getPages();
  const resources = first!.node.get(PDFName.of('Resources'))!;
  first!.node.delete(PDFName.of('Resources'));
  const middle = context.obj({
    Type: 'Pages',
    Kids: [first!.ref, second!.ref],
    Count: 2,
    Parent: rootRef,
  });
  middle.set(PDFName.of('Resources'), resources);
  const middleRef = context.register(middle);
  first!.node.set(PDFName.of('Parent'), middleRef);
  second!.node.set(PDFName.of('Parent'), middleRef);
  const root = context.lookup(rootRef, PDFDict);
  root.set(PDFName.of('Kids'), context.obj([middleRef]));
  return doc.save({ useObjectStreams: false });
}
