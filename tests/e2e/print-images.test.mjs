import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { vastPng } from './lib/photos.mjs';
import { answer, choose, pause, userOf, visibleWindows, windowId, xdotool } from './lib/ui.mjs';

const run = promisify(execFile);
const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;

// A page of each orientation, and a square one.
async function mixedPdf() {
  const { PDFDocument } = createRequire(new URL('../../web/package.json', import.meta.url))('@cantoo/pdf-lib');
  const doc = await PDFDocument.load(await makePdf({ label: 'Portrait' }));
  for (const [label, size] of [['Landscape', [792, 612]], ['Square', [600, 600]]]) {
    const [page] = await doc.copyPages(await PDFDocument.load(await makePdf({ label, size })), [0]);
    doc.addPage(page);
  }
  return doc.save();
}

async function pageSizes(path) {
  const { stdout } = await run('pdfinfo', ['-f', '1', '-l', '99', path]);
  return [...stdout.matchAll(/Page +\d+ size: +([\d.]+) x ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
}

async function screenshotOfScreen(name) {
  await run('import', ['-window', 'root', `tests/e2e/artifacts/${name}.png`]);
}

async function waitForFile(path, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (!existsSync(path)) {
    if (Date.now() > end) throw new Error(`${path} was not written`);
    await pause(100);
  }
}

describe('printing', () => {
  let app;
  let user;
  let mixed;
  before(async () => {
    const profile = makeProfile();
    mixed = join(profile.home, 'Mixed Sheets.pdf');
    writeFileSync(mixed, await mixedPdf());
    // Printing to a file writes into the folder the application runs in.
    app = await RunningApp.start({ profile, args: ['--korvenast-print', mixed], cwd: profile.home });
    user = await userOf(app);
    await user.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  // Waits for the system print dialog and cancels it.
  async function cancelPrintDialog(shot) {
    const dialog = await windowId('Print');
    await pause(500);
    if (shot) await screenshotOfScreen(shot);
    await xdotool(['windowfocus', '--sync', dialog]);
    await xdotool(['key', 'Escape']);
    for (let i = 0; (await visibleWindows('Print')).length > 0; i++) {
      assert.ok(i < 100, 'the print dialog stayed open');
      await pause(100);
    }
  }

  it('a launch with the print verb opens the file and its print dialog; Ctrl+P opens it again', async () => {
    await cancelPrintDialog('print-dialog');
    await xdotool(['windowfocus', '--sync', await windowId('Korvenast')]);
    await xdotool(['key', 'ctrl+p']);
    await cancelPrintDialog();
    assert.equal(existsSync(join(app.profile.home, 'output.pdf')), false);
    assert.doesNotMatch(await user.state(`return ${TOAST}`), /Could not print/);
  });

  it('prints each sheet in its own page orientation on the paper of the first page, text kept', async () => {
    const printButton = `document.querySelector('button[title="Print (Ctrl+P)"]')`;
    await user.click('button[title="Print (Ctrl+P)"]');
    // Busy from the click on: a second press cannot start another print.
    assert.equal(await user.state(`return ${printButton}.disabled && !!${printButton}.querySelector('.lucide-hourglass')`), true);
    // The only printer here writes a PDF file into the home folder. Its backend may list it a moment after the
    // dialog shows, and Return does nothing until a printer is chosen: try again while the dialog stays.
    await windowId('Print');
    for (let attempt = 1; (await visibleWindows('Print')).length > 0; attempt++) {
      assert.ok(attempt <= 10, 'the print dialog never took the printer');
      await answer('Print', 'Down');
      if (attempt === 1) await screenshotOfScreen('print-dialog-printer');
      await xdotool(['key', 'Return']);
      await pause(1500);
    }
    const output = join(app.profile.home, 'output.pdf');
    await waitForFile(output);
    await pause(500);
    // US Letter like the first page, not the A4 this machine's locale would give.
    assert.deepEqual(await pageSizes(output), [[612, 792], [792, 612], [792, 612]]);
    await user.waitFor(`return !${printButton}.disabled`);
    const { stdout } = await run('pdftotext', [output, '-']);
    assert.match(stdout, /Portrait 1[\s\S]*Landscape 1[\s\S]*Square 1/);
  });
});

describe('pictures', () => {
  let app;
  let user;
  let photo;
  let sketch;
  let heic;
  let plan;
  before(async () => {
    const profile = makeProfile();
    photo = join(profile.home, 'site.jpg');
    sketch = join(profile.home, 'sketch.png');
    heic = join(profile.home, 'IMG_0001.HEIC');
    plan = join(profile.home, 'Plan.pdf');
    await run('convert', ['-size', '800x600', 'gradient:#f59e0b-#1e3a8a', photo]);
    await run('convert', ['-size', '400x300', 'xc:#16a34a', sketch]);
    // The start of an iPhone photo: an ISO media file of the HEIC brand.
    const box = Buffer.alloc(24);
    box.writeUInt32BE(24, 0);
    box.write('ftypheic\0\0\0\0mif1heic', 4, 'latin1');
    writeFileSync(heic, Buffer.concat([box, Buffer.alloc(64)]));
    writeFileSync(plan, await makePdf({ label: 'Plan' }));
    app = await RunningApp.start({ profile });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('button[title="Open PDF (Ctrl+O)"]')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  const openThroughDialog = async (path) => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', path);
  };

  it('opens a photo chosen in the open dialog as a new one-page PDF', async () => {
    await openThroughDialog(photo);
    await user.waitFor(`return [...document.querySelectorAll('[role=tab]')].some((t) => t.textContent.includes('site.pdf'))
                        && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    assert.equal(await user.state(`return document.querySelector('input[aria-label="Page number"]').nextElementSibling.textContent`), 'of 1');
    // A page of 600 × 450 points: as wide as it is tall in the photo's proportion.
    const ratio = await user.state(`const c = document.querySelector('.pdf-page canvas'); return c.width / c.height`);
    assert.ok(Math.abs(ratio - 4 / 3) < 0.02, `page ratio ${ratio}`);
    await user.shot('image-as-pdf');
  });

  it('refuses a HEIC photo with its message', async () => {
    await openThroughDialog(heic);
    await user.waitFor(`return ${TOAST}.startsWith('Could not convert image')`);
    assert.equal(
      await user.state(`return ${TOAST}`),
      "Could not convert image: IMG_0001.HEIC: HEIC photos aren't supported yet — export as JPEG from Photos first",
    );
  });

  it('puts a picture onto the current page, which leaves the tab unsaved', async () => {
    await openThroughDialog(plan);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('Plan.pdf')
                        && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    assert.equal(await user.state(`return !!document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`), false);
    await user.click('button[title^="Insert image onto this page"]');
    await choose('Insert image', sketch);
    await user.waitFor(`return ${TOAST} === 'Image placed — drag to move, corner handles to resize'`);
    assert.equal(await user.state(`return !!document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`), true);
  });

  it('refuses a small picture of 16000 × 16000 pixels before anything decodes it', async () => {
    const vast = join(app.profile.home, 'vast.png');
    writeFileSync(vast, vastPng(16000, 16000));
    const markups = `document.querySelectorAll('.markup-layer > [data-annot-id]').length`;
    const before = await user.state(`return ${markups}`);
    await user.click('button[title^="Insert image onto this page"]');
    await choose('Insert image', vast);
    await user.waitFor(`return ${TOAST}.startsWith('Could not convert image')`);
    assert.equal(
      await user.state(`return ${TOAST}`),
      'Could not convert image: vast.png: the image is 16000 × 16000 pixels; at most 24 million can be placed',
    );
    assert.equal(await user.state(`return ${markups}`), before);
  });
});
