// Scanner-like PDFs: pages that are only pictures of their text.

import { execFile } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { PDFDocument, PDFName, PDFString } from './pdflib.mjs';

const run = promisify(execFile);

export function scannedPdf(folder, name, pages) {
  const body = pages
    .map((text) => `/Helvetica findfont 30 scalefont setfont 72 680 moveto (${text}) show showpage`)
    .join('\n');
  return scanOf(folder, name, body);
}

// A one-page letter of the lines, as a scanner gives it back.
export function scannedLetter(folder, name, lines) {
  const body = lines.map((line, i) => `72 ${700 - 22 * i} moveto (${line}) show`).join('\n');
  return scanOf(folder, name, `/Helvetica findfont 15 scalefont setfont\n${body}\nshowpage`);
}

async function scanOf(folder, name, body) {
  const ps = join(folder, `${name}.ps`);
  writeFileSync(ps, `%!PS\n${body}\n`);
  const text = join(folder, `${name}-text.pdf`);
  const scan = join(folder, `${name}.pdf`);
  await run('gs', ['-q', '-sDEVICE=pdfwrite', '-o', text, ps]);
  await run('gs', ['-q', '-sDEVICE=pdfimage8', '-r150', '-o', scan, text]);
  return scan;
}

// Gives the file one bookmark per page titled `titles[i]` and, when `field` is set, a text field of that name.
export async function addOutlineAndField(path, titles, field) {
  const doc = await PDFDocument.load(readFileSync(path));
  const { context } = doc;
  const outlines = context.nextRef();
  const refs = titles.map(() => context.nextRef());
  titles.forEach((title, i) => {
    const item = context.obj({
      Title: PDFString.of(title),
      Parent: outlines,
      Dest: [doc.getPage(i).ref, PDFName.of('Fit')],
    });
    if (i > 0) item.set(PDFName.of('Prev'), refs[i - 1]);
    if (i < titles.length - 1) item.set(PDFName.of('Next'), refs[i + 1]);
    context.assign(refs[i], item);
  });
  context.assign(outlines, context.obj({ Type: 'Outlines', First: refs[0], Last: refs.at(-1), Count: titles.length }));
  doc.catalog.set(PDFName.of('Outlines'), outlines);
  if (field) doc.getForm().createTextField(field).addToPage(doc.getPage(0), { x: 72, y: 400, width: 200, height: 24 });
  writeFileSync(path, await doc.save());
}
