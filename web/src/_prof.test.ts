import { PDFDocument, rgb, StandardFonts } from '@cantoo/pdf-lib';
import { it } from 'vitest';
import { writeNativeAnnots } from './document/save/nativeAnnots';
import { everyMarkup } from './testing/markupFixtures';
import type { Annot } from './markup';
it('prof', { timeout: 600_000 }, async () => {
  const doc0 = await PDFDocument.create();
  const font = await doc0.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= 500; i++) { const p = doc0.addPage([612, 792]); for (let k = 0; k < 40; k++) p.drawText(`Line ${k} of page ${i}: estimate`, { x: 40, y: 750 - 18 * k, size: 10, font, color: rgb(0,0,0) }); }
  const bytes = await doc0.save();
  const kinds = everyMarkup().filter((a) => a.type !== 'formfield' && a.type !== 'scale');
  const annots: Annot[] = [];
  for (let i = 0; i < 1000; i++) annots.push({ ...kinds[i % kinds.length], id: `a-${i}`, page: 1 + (i % 500) } as Annot);
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  const t = performance.now();
  await writeNativeAnnots(doc, annots);
  console.log('native', (performance.now() - t).toFixed(0));
});
