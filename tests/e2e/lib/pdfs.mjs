// Small PDFs the tests write for themselves, with the page's own copy of pdf-lib.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { PDFDocument, PDFName, PDFOperator, PDFString, StandardFonts, degrees, rgb } from './pdflib.mjs';

// Pages of `size` points, each with the line "<label> <n>" near its top; `links` puts on page `from` a link
// over its line that leads to page `to`; `urls` puts on page 1 one line per address, each a link to it;
// `outline` is a tree of {title, page, children}; `layers` are
// optional-content groups {name, on}, each drawing on page 1 a filled box 40 pt high, one below the other
// from the top-left corner at (72, 200), in its `color` ([r, g, b] from 0 to 1).
export async function makePdf({ pages = 1, label = 'Sheet', size = [612, 792], links = [], urls = [],
  outline = [], layers = [] } = {}) {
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
  if (outline.length > 0) addOutline(doc, outline);
  if (layers.length > 0) addLayers(doc, layers, size);
  return doc.save();
}

function addOutline(doc, entries) {
  const { context } = doc;
  const level = (items, parentRef, parent) => {
    const refs = items.map(() => context.nextRef());
    items.forEach((item, i) => {
      const dict = context.obj({ Title: PDFString.of(item.title), Parent: parentRef });
      if (i > 0) dict.set(PDFName.of('Prev'), refs[i - 1]);
      if (i < items.length - 1) dict.set(PDFName.of('Next'), refs[i + 1]);
      if (item.page) dict.set(PDFName.of('Dest'), context.obj([doc.getPage(item.page - 1).ref, PDFName.of('Fit')]));
      level(item.children ?? [], refs[i], dict);
      context.assign(refs[i], dict);
    });
    if (refs.length === 0) return;
    parent.set(PDFName.of('First'), refs[0]);
    parent.set(PDFName.of('Last'), refs.at(-1));
    parent.set(PDFName.of('Count'), context.obj(refs.length));
  };
  const root = context.obj({ Type: 'Outlines' });
  const rootRef = context.register(root);
  level(entries, rootRef, root);
  doc.catalog.set(PDFName.of('Outlines'), rootRef);
}

function addLayers(doc, layers, size) {
  const { context } = doc;
  const page = doc.getPage(0);
  const refs = layers.map(({ name }) => context.register(context.obj({ Type: 'OCG', Name: PDFString.of(name) })));
  const properties = context.obj({});
  layers.forEach(({ color = [0.9, 0.1, 0.1] }, i) => {
    properties.set(PDFName.of(`oc${i}`), refs[i]);
    page.pushOperators(PDFOperator.of('BDC', [PDFName.of('OC'), PDFName.of(`oc${i}`)]));
    page.drawRectangle({ x: 72, y: size[1] - 240 - i * 50, width: 200, height: 40, color: rgb(...color) });
    page.pushOperators(PDFOperator.of('EMC'));
  });
  page.node.normalizedEntries().Resources.set(PDFName.of('Properties'), properties);
  doc.catalog.set(PDFName.of('OCProperties'), context.obj({
    OCGs: refs,
    D: { Order: refs, OFF: refs.filter((_, i) => !layers[i].on) },
  }));
}

// A drawing set: each sheet is a page of 1224 × 792 points with its number in large type in the title block at
// the bottom right, the title "Drawing <n>" at the top, and, in small type, the numbers it refers to in
// `mentions`, one under the other from (72, 600). `rotate` turns a sheet; its title block and mentions are
// placed so that they show at the same places on the turned page.
export async function makeDrawingSet(sheets) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  sheets.forEach(({ number, mentions = [], rotate = 0 }, i) => {
    const turned = rotate === 90;
    const page = doc.addPage(turned ? [792, 1224] : [1224, 792]);
    // Where a point (x, y) of the displayed sheet (y up) lies on the page; rotate 90 turns clockwise.
    const at = (x, y) => (turned ? { x: 792 - y, y: x } : { x, y });
    const text = (value, x, y, size) => page.drawText(value, { ...at(x, y), size, font, rotate: degrees(turned ? 90 : 0) });
    text(`Drawing ${i + 1}`, 72, 720, 28);
    mentions.forEach((mention, k) => text(mention, 72, 600 - k * 30, 14));
    text(number, 1060, 40, 32);
    if (turned) page.setRotation(degrees(90));
  });
  return doc.save();
}

// The PDF with a markup list attached as the program saves it, so that it opens with those markups.
export async function withMarkups(bytes, annots) {
  const doc = await PDFDocument.load(bytes);
  const content = new TextEncoder().encode(JSON.stringify({ version: 1, annots }));
  await doc.attach(content, 'vexlit-annotations.json', { mimeType: 'application/json' });
  return doc.save();
}

// A web page written to PDF by LibreOffice Writer, into `folder` under the page's own name. Each conversion gets a
// LibreOffice profile of its own: two test files converting at the same time would share one, and one would fail.
export function convertWithLibreOffice(html, folder) {
  const profile = mkdtempSync(join(tmpdir(), 'lo-profile-'));
  try {
    execFileSync('soffice', [`-env:UserInstallation=file://${profile}`, '--headless', '--infilter=HTML (StarWriter)',
      '--convert-to', 'pdf:writer_pdf_Export', '--outdir', folder, html], { encoding: 'utf8', timeout: 120000 });
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
}
