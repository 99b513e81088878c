// Prints compression figures for the real window under Xvfb beside Ghostscript's /ebook on the same
// photo-heavy 30-page file: sizes, times, page counts and picture quality (PSNR of the pages drawn at 100 dpi
// against the input's). Ours runs in the page (the web view's own JPEG
// encoder), so it is driven through the Compress dialog and its copy is saved through the real Save As.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/compression.mjs

import { execFile } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { PDFDocument } from '../tests/e2e/lib/pdflib.mjs';
import { answer, userOf } from '../tests/e2e/lib/ui.mjs';
import { patientWait } from './windowMeasures.mjs';

const run = promisify(execFile);
const PAGES = 30;

// Odd pages hold one photo, even pages two; every photo is its own, so no shared image hides the work.
async function photoSet(dir) {
  const count = PAGES + Math.floor(PAGES / 2);
  const photos = Array.from({ length: count }, (_, i) => join(dir, `photo-${i}.jpg`));
  for (let i = 0; i < count; i += availableParallelism()) {
    await Promise.all(photos.slice(i, i + availableParallelism()).map((photo, k) =>
      run('convert', ['-size', '2000x1500', '-seed', String(i + k + 1), 'plasma:fractal', '-quality', '95', photo])));
  }
  const doc = await PDFDocument.create();
  let next = 0;
  const embed = () => doc.embedJpg(readFileSync(photos[next++]));
  for (let p = 1; p <= PAGES; p++) {
    const page = doc.addPage([612, 792]);
    if (p % 2 === 1) page.drawImage(await embed(), { x: 36, y: 216, width: 540, height: 405 });
    else {
      page.drawImage(await embed(), { x: 96, y: 416, width: 420, height: 315 });
      page.drawImage(await embed(), { x: 96, y: 61, width: 420, height: 315 });
    }
  }
  for (const photo of photos) rmSync(photo);
  return doc.save();
}

// Every page drawn at 100 dpi as raw RGB, in page order.
async function pagePixels(file, dir) {
  const prefix = join(mkdtempSync(join(dir, 'pixels-')), 'p');
  await run('pdftoppm', ['-r', '100', file, prefix]);
  const folder = dirname(prefix);
  return readdirSync(folder).sort().map((name) => {
    const data = readFileSync(join(folder, name));
    // P6 header: magic, width, height, maximum, each followed by one white space.
    let offset = 0;
    for (let fields = 0; fields < 4; offset++) if (/\s/.test(String.fromCharCode(data[offset]))) fields++;
    return data.subarray(offset);
  });
}

// Peak signal-to-noise ratio over all pages, in dB.
function psnr(reference, other) {
  let squares = 0;
  let count = 0;
  for (let p = 0; p < reference.length; p++) {
    const a = reference[p];
    const b = other[p];
    const n = Math.min(a.length, b.length);
    for (let i = 0; i < n; i++) squares += (a[i] - b[i]) ** 2;
    count += n;
  }
  return 10 * Math.log10((255 * 255) / (squares / count));
}

const pagesOf = async (file) => Number(/Pages:\s+(\d+)/.exec((await run('pdfinfo', [file])).stdout)[1]);

const PAGE_COUNT = `(document.querySelector('input[aria-label="Page number"]')?.nextElementSibling?.textContent)`;
const DIALOG = `(document.querySelector('[role=dialog]')?.textContent ?? '')`;
const dialogButton = (text) =>
  `[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.startsWith(${JSON.stringify(text)}))`;

// Standard (150 dpi) is the preset that matches /ebook's 150 dpi. The clock runs in the page, from the press
// of Compress to the result showing.
async function ours(profile, input, output) {
  const app = await RunningApp.start({ profile, args: [input] });
  try {
    const user = await userOf(app);
    await patientWait(app, `return ${PAGE_COUNT} === 'of ${PAGES}'
                            && document.querySelector('.pdf-page canvas')?.width > 0`);
    await user.click('button[title^="Compress…"]');
    await user.waitFor(`return ${DIALOG}.includes('Compress “')`);
    await user.state(`[...document.querySelectorAll('[role=dialog] label')].find((l) => l.textContent.startsWith('Standard'))
                        .querySelector('input').click()`);
    await user.state(`const observer = new MutationObserver(() => {
      if (!document.querySelector('[data-compress-result]')) return;
      observer.disconnect();
      window.__compressed = performance.now();
    });
    observer.observe(document.body, { childList: true, subtree: true });
    window.__pressed = performance.now();
    ${dialogButton('Compress (')}.click();`);
    await patientWait(app, 'return window.__compressed !== undefined');
    const ms = await user.state('return window.__compressed - window.__pressed');
    const shown = await user.state(`return [...document.querySelectorAll('[data-compress-result] p')].map((p) => p.textContent).join(' ')`);
    await user.state(`${dialogButton('Open compressed copy')}.click()`);
    await patientWait(app, `return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('(compressed)')
                            && ${PAGE_COUNT} === 'of ${PAGES}' && !!document.querySelector('button[title^="Save As…"]')`);
    await user.click('button[title="Save As… (Ctrl+Shift+S)"]');
    await answer('Save As', 'ctrl+a', { type: output }, 'Return');
    await patientWait(app, `return document.querySelector('[role=status]')?.textContent.startsWith('Saved ')`);
    return { ms, shown };
  } finally {
    await app.stop({ keepProfile: true }); // the saved copy is in it
  }
}

async function ghostscript(input, output) {
  const start = performance.now();
  await run('gs', ['-q', '-sDEVICE=pdfwrite', '-dPDFSETTINGS=/ebook', '-o', output, input]);
  return performance.now() - start;
}

const mb = (bytes) => `${(bytes / 1048576).toFixed(2)} MB`;

const profile = makeProfile();
try {
  const input = join(profile.home, 'Site photos.pdf');
  writeFileSync(input, await photoSet(profile.home));
  const oursOut = join(profile.home, 'Site photos small.pdf');
  const gsOut = join(profile.home, 'Site photos ebook.pdf');

  const mine = await ours(profile, input, oursOut);
  const gsMs = await ghostscript(input, gsOut);

  const inputSize = statSync(input).size;
  const original = await pagePixels(input, profile.home);
  const rows = [
    ['Korvenast Standard', statSync(oursOut).size, mine.ms, await pagesOf(oursOut), psnr(original, await pagePixels(oursOut, profile.home))],
    ['gs /ebook', statSync(gsOut).size, gsMs, await pagesOf(gsOut), psnr(original, await pagePixels(gsOut, profile.home))],
  ];
  console.log(`Input: ${PAGES} pages, ${PAGES + Math.floor(PAGES / 2)} photos of 2000x1500 at quality 95, ${mb(inputSize)} (${await pagesOf(input)} pages)`);
  console.log(`Dialog reported: ${mine.shown}`);
  const header = ['tool', 'size', 'of input', 'time', 'pages', 'PSNR'];
  const cells = rows.map(([name, size, ms, pages, db]) =>
    [name, mb(size), `${((100 * size) / inputSize).toFixed(1)}%`, `${(ms / 1000).toFixed(2)} s`, String(pages), `${db.toFixed(1)} dB`]);
  const widths = header.map((h, i) => Math.max(h.length, ...cells.map((r) => r[i].length)));
  for (const row of [header, ...cells]) console.log(row.map((cell, i) => cell.padEnd(widths[i])).join('  '));
  console.log(`Ours / gs: size ${(rows[0][1] / rows[1][1]).toFixed(2)}x, time ${(rows[0][2] / rows[1][2]).toFixed(2)}x`);
} finally {
  rmSync(profile.root, { recursive: true, force: true });
}
