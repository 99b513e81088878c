// ARCH D sheets, landscape, with a few hundred lines and a title block, like a plan set.

import { PDFDocument, rgb, StandardFonts } from '../tests/e2e/lib/pdflib.mjs';

export async function drawingSet(pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage([2592, 1728]);
    for (let k = 0; k < 300; k++) {
      const x = (k * 37 + i * 11) % 2400;
      const y = (k * 53 + i * 7) % 1600;
      page.drawLine({ start: { x, y }, end: { x: x + 120, y: y + 40 }, thickness: 1, color: rgb(0, 0, 0) });
    }
    page.drawRectangle({ x: 2200, y: 40, width: 350, height: 160, borderWidth: 4, borderColor: rgb(0, 0, 0) });
    page.drawText(`SHEET A-${String(i).padStart(3, '0')}  FLOOR PLAN LEVEL ${i}`, { x: 2210, y: 120, size: 14, font });
  }
  return doc.save();
}
