import { PDFDocument, PDFName, StandardFonts } from '@cantoo/pdf-lib';
import { describe, expect, it } from 'vitest';
import { reading } from '../../testing/pdfReading';
import {
  pdftotext,
  qpdfAttachment,
  qpdfCheck,
  TOOLS_MISSING_MESSAGE,
  TOOLS_PRESENT,
} from '../../testing/pdfTools';
import { SAVE_OPTIONS } from './saveOptions';
import { wholeFileBytes } from './wholeFile';

/**
 * Text pages, a file attached (written only at the save), more plain objects than one object stream takes and a
 * number taken by a reference to nothing.
 */
async function madeDocument(): Promise<PDFDocument> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= 3; i++)
    doc.addPage([612, 792]).drawText(`Sheet ${i}`, { x: 40, y: 700, font });
  await doc.attach(new TextEncoder().encode('{"kept":true}'), 'notes.json', {
    mimeType: 'application/json',
  });
  const { context } = doc;
  const items = Array.from({ length: 120 }, (_, i) => context.register(context.obj({ Item: i })));
  doc.catalog.set(PDFName.of('Items'), context.obj([...items, context.nextRef()]));
  return doc;
}

if (!TOOLS_PRESENT) console.warn(TOOLS_MISSING_MESSAGE);

const read = async (bytes: Uint8Array) => {
  const doc = await PDFDocument.load(bytes);
  const { Root, Info } = doc.context.trailerInfo;
  return reading(doc.context, [Root!, Info!]);
};

describe.skipIf(!TOOLS_PRESENT)('a document written whole', () => {
  it('is a sound file holding what the library save writes', async () => {
    const doc = await madeDocument();
    const bytes = await wholeFileBytes(doc);
    qpdfCheck(bytes);
    const byLibrary = await doc.save(SAVE_OPTIONS);
    expect(await read(bytes)).toEqual(await read(byLibrary));
    expect(pdftotext(bytes)).toBe(pdftotext(byLibrary));
    expect(qpdfAttachment(bytes, 'notes.json')).toBe('{"kept":true}');
  });
});
