// Small PDFs made by the tests themselves.

import { degrees, PDFDocument } from '@cantoo/pdf-lib';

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
