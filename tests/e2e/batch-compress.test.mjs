import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { PDFDocument } from './lib/pdflib.mjs';
import { withMarkups } from './lib/pdfs.mjs';
import { scannedPdf } from './lib/scans.mjs';
import { answer, choose, userOf } from './lib/ui.mjs';

const run = promisify(execFile);

const DIALOG = `(document.querySelector('[role=dialog]')?.textContent ?? '')`;
const ROWS = `[...document.querySelectorAll('[data-batch-item]')].map((row) => row.dataset.batchItem + ' ' + row.textContent)`;
const dialogButton = (text) => `[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.startsWith(${JSON.stringify(text)}))`;

// Two pages that show one large photo, with a saved markup: the bytes the page works from are then not the file's.
async function photoPdf(path) {
  const photo = path.replace(/\.pdf$/, '.jpg');
  await run('convert', ['-size', '1400x1050', 'plasma:fractal', '-quality', '95', photo]);
  const doc = await PDFDocument.create();
  const image = await doc.embedJpg(readFileSync(photo));
  for (let i = 0; i < 2; i++) doc.addPage([792, 612]).drawImage(image, { x: 36, y: 36, width: 720, height: 540 });
  const note = { id: 'a-note', page: 1, color: '#e5484d', opacity: 1, type: 'note', x: 100, y: 100, text: 'Crack in slab' };
  writeFileSync(path, await withMarkups(await doc.save(), [note]));
}

// One page filled by a photo stored red above blue whose Exif asks for a quarter turn: a PDF shows the stream as
// stored, so the page is red above blue.
async function turnedPhotoPdf(path) {
  const photo = path.replace(/\.pdf$/, '.jpg');
  await run('convert', ['-size', '400x300', 'gradient:red-blue', '-quality', '100', photo]);
  const stored = readFileSync(photo);
  // IFD0 with one entry: Orientation (0x0112), a SHORT of 6 (turn right).
  const tiff = [0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
  const body = [...Buffer.from('Exif\0\0', 'latin1'), ...tiff];
  const exif = Buffer.from([0xff, 0xe1, (body.length + 2) >> 8, (body.length + 2) & 0xff, ...body]);
  const doc = await PDFDocument.create();
  const image = await doc.embedJpg(Buffer.concat([stored.subarray(0, 2), exif, stored.subarray(2)]));
  doc.addPage([400, 300]).drawImage(image, { x: 0, y: 0, width: 400, height: 300 });
  writeFileSync(path, await doc.save());
}

// The colours the page's canvas shows a tenth of its height from its top and from its bottom, across its middle.
const TOP_AND_BOTTOM = `const c = document.querySelector('.pdf-page canvas');
  return [0.1, 0.9].map((f) => {
    const [r, , b] = c.getContext('2d').getImageData(Math.round(c.width / 2), Math.round(c.height * f), 1, 1).data;
    return r > b + 100 ? 'red' : b > r + 100 ? 'blue' : 'mixed';
  });`;

describe('batch OCR and compression', () => {
  const profile = makeProfile();
  const out = join(profile.home, 'out');
  const photos = join(profile.home, 'Site photos.pdf');
  let inputs;
  let app;
  let user;

  before(async () => {
    mkdirSync(out);
    const broken = join(profile.home, 'Broken.pdf');
    writeFileSync(broken, 'not a PDF at all\n');
    inputs = [
      await scannedPdf(profile.home, 'Carrier letter', ['Carrier letter of intent']),
      broken,
      await scannedPdf(profile.home, 'Lift plan', ['Crane lift plan']),
    ];
    await photoPdf(photos);
    app = await RunningApp.start({ profile });
    user = await userOf(app);
    // The start page's toolbar shows a moment after the window.
    await user.waitFor(`return !!document.querySelector('button[title="Batch OCR (multiple files)…"]')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  it('makes several files searchable, showing each row\'s progress and the failure of one', async () => {
    await user.click('button[title="Batch OCR (multiple files)…"]');
    await user.waitFor(`return ${DIALOG}.includes('Batch OCR')`);
    for (const path of [...inputs, inputs[0]]) {
      // The chooser's second Return must not land on the button again.
      await user.state(`${dialogButton('Add PDFs')}.click(); document.activeElement.blur()`);
      await choose('Add PDFs', path);
    }
    await user.waitFor(`return ${ROWS}.length === 3`);
    await user.state(`${dialogButton('Output folder')}.click(); document.activeElement.blur()`);
    await choose('Output folder', 'out');
    await user.waitFor(`return ${DIALOG}.includes(${JSON.stringify(out)})`);
    await user.state(`window.rowTexts = new Set();
      new MutationObserver(() => ${ROWS}.forEach((row) => window.rowTexts.add(row)))
        .observe(document.body, { subtree: true, childList: true, characterData: true });`);
    await user.shot('batch-ocr-dark');

    await user.state(`${dialogButton('Make 3 files searchable')}.click()`);
    await user.waitFor(`return ${DIALOG}.includes('2 of 3 done') && !!${dialogButton('Make 3 files')}`, 90000);
    const rows = await user.state(`return ${ROWS}`);
    assert.match(rows[0], /^done Carrier letter\.pdfdone$/);
    assert.match(rows[1], /^error Broken\.pdf.+/);
    assert.match(rows[2], /^done Lift plan\.pdfdone$/);
    const seen = await user.state('return [...window.rowTexts]');
    // Each row said what it was doing before its first page was read, with the page count from the file.
    assert.ok(seen.includes('working Lift plan.pdfpreparing 1 page…'), seen.join(' | '));
    assert.ok(seen.some((row) => /^working Lift plan\.pdfpage 1 of 1$/.test(row)), seen.join(' | '));
    await user.shot('batch-ocr-done-dark');

    const { stdout: letter } = await run('pdftotext', [join(out, 'Carrier letter (searchable).pdf'), '-']);
    assert.match(letter, /Carrier letter of intent/);
    const { stdout: plan } = await run('pdftotext', [join(out, 'Lift plan (searchable).pdf'), '-']);
    assert.match(plan, /Crane lift plan/);
    assert.equal(existsSync(join(out, 'Broken (searchable).pdf')), false);
    // The inputs stay as they were and nothing opened in a tab.
    assert.equal(readFileSync(inputs[1], 'utf8'), 'not a PDF at all\n');
    assert.equal(await user.state(`return document.querySelectorAll('[role=tab]').length`), 0);

    await user.click('[role=dialog] button[aria-label=Close]');
    await user.waitFor(`return !document.querySelector('[role=dialog]')`);
  });

  it('asks before a second batch replaces a searchable copy it made before', async () => {
    const copy = join(out, 'Lift plan (searchable).pdf');
    const made = statSync(copy).mtimeMs;
    await user.click('button[title="Batch OCR (multiple files)…"]');
    await user.waitFor(`return ${DIALOG}.includes('Batch OCR')`);
    await user.state(`${dialogButton('Add PDFs')}.click(); document.activeElement.blur()`);
    await choose('Add PDFs', inputs[2]);
    await user.state(`${dialogButton('Output folder')}.click(); document.activeElement.blur()`);
    await choose('Output folder', 'out');
    await user.waitFor(`return ${DIALOG}.includes(${JSON.stringify(out)})`);
    await user.state(`${dialogButton('Make 1 file searchable')}.click()`);
    await answer('Replace existing files\\?', 'Escape');
    await user.waitFor(`return !!${dialogButton('Make 1 file searchable')}`);
    assert.match((await user.state(`return ${ROWS}`))[0], /^queued /);
    assert.equal(statSync(copy).mtimeMs, made);
    await user.state(`${dialogButton('Make 1 file searchable')}.click()`);
    await answer('Replace existing files\\?', 'Return');
    await user.waitFor(`return ${DIALOG}.includes('1 of 1 done')`, 60000);
    assert.ok(statSync(copy).mtimeMs > made);
    await user.click('[role=dialog] button[aria-label=Close]');
    await user.waitFor(`return !document.querySelector('[role=dialog]')`);
  });

  it('compresses the photos of a document into a new tab with the same page count', async () => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', photos);
    await user.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    await user.click('button[title="Compress…"]');
    await user.waitFor(`return ${DIALOG}.includes('Compress “Site photos.pdf”')`);
    await user.click('input[name=compress-preset]'); // Email, the first
    await user.shot('compress-dark');
    const shown = (await user.state(`return ${dialogButton('Compress (')}.textContent`)).match(/\((.+)\)/)[1];
    await user.state(`${dialogButton('Compress (')}.click()`);
    await user.waitFor(`return !!document.querySelector('[data-compress-result]')`, 60000);
    const result = await user.state(`return document.querySelector('[data-compress-result]').textContent`);
    assert.match(result, /^\d+\.\d (KB|MB) → \d+\.\d KB, \d+% smaller/);
    assert.ok(result.startsWith(`${shown} → `), `${result} starts from the button's ${shown}`);
    assert.match(result, /Recompressed 1 image\./);
    await user.click('button[title="Light mode"]');
    await user.shot('compress-result-light');
    await user.state(`${dialogButton('Open compressed copy')}.click()`);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('Site photos (compressed).pdf')
                        && document.querySelector('input[aria-label="Page number"]')?.nextElementSibling.textContent === 'of 2'
                        && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    assert.equal(await user.state(`return !!document.querySelector('[role=dialog]')`), false);
  });

  it('keeps a photo as the page shows it, whatever turn its Exif asks for', async () => {
    const turned = join(profile.home, 'Turned photo.pdf');
    await turnedPhotoPdf(turned);
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', turned);
    const shows = (name) => `return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes(${JSON.stringify(name)})
                              && document.querySelector('.pdf-page canvas')?.width > 0`;
    await user.waitFor(shows('Turned photo.pdf'), 20000);
    assert.deepEqual(await user.state(TOP_AND_BOTTOM), ['red', 'blue']);
    await user.click('button[title="Compress…"]');
    await user.waitFor(`return ${DIALOG}.includes('Compress “Turned photo.pdf”')`);
    await user.state(`${dialogButton('Compress (')}.click()`);
    await user.waitFor(`return !!document.querySelector('[data-compress-result]')`, 60000);
    assert.match(await user.state(`return document.querySelector('[data-compress-result]').textContent`), /Recompressed 1 image\./);
    await user.state(`${dialogButton('Open compressed copy')}.click()`);
    await user.waitFor(shows('Turned photo (compressed).pdf'), 20000);
    assert.deepEqual(await user.state(TOP_AND_BOTTOM), ['red', 'blue']);
  });
});
