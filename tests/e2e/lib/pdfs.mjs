// Small PDFs the tests write for themselves, with the page's own copy of pdf-lib.

import { PDFDocument, PDFName, PDFString, StandardFonts } from './pdflib.mjs';

// Pages of `size` points, each with the line "<label> <n>" near its top; `links` puts on page `from` a link
// over its line that leads to page `to`; `urls` puts on page 1 one line per address, each a link to it.
export async function makePdf({ pages = 1, label = 'Sheet', size = [612, 792], links = [], urls = [] } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage(size);
    page.drawText(`${label} ${i} general notes`, { x: 72, y: size[1] - 100, size: 24, font });
  }
  for (const { from, to } of links) {
    const page = doc.getPage(from - 1);
    const link = doc.context.register(
      doc.context.obj({
        Type: 'Annot',
        Subtype: 'Link',
        Rect: [72, size[1] - 160, 300, size[1] - 130],
        Border: [0, 0, 0],
        Dest: [doc.getPage(to - 1).ref, 'Fit'],
      }),
    );
    page.node.set(PDFName.of('Annots'), doc.context.obj([link]));
    page.drawText(`Go to sheet ${to}`, { x: 72, y: size[1] - 150, size: 14, font });
  }
  const first = doc.getPage(0);
  const uriLinks = urls.map((url, i) => {
    const y = size[1] - 220 - i * 40;
    first.drawText(url, { x: 72, y, size: 12, font });
    return doc.context.register(
      doc.context.obj({
        Type: 'Annot',
        Subtype: 'Link',
        Rect: [72, y - 8, 400, y + 20],
        Border: [0, 0, 0],
        A: { Type: 'Action', S: 'URI', URI: PDFString.of(url) },
      }),
    );
  });
  if (uriLinks.length > 0) first.node.set(PDFName.of('Annots'), doc.context.obj(uriLinks));
  return doc.save();
}

// The PDF with a markup list attached as the program saves it, so that it opens with those markups.
export async function withMarkups(bytes, annots) {
  const doc = await PDFDocument.load(bytes);
  const content = new TextEncoder().encode(JSON.stringify({ version: 1, annots }));
  await doc.attach(content, 'vexlit-annotations.json', { mimeType: 'application/json' });
  return doc.save();
}
