// Prints Edit-text figures for the real window under Xvfb: the time from choosing the tool to the text blocks
// outlined on the page, and the longest frame meanwhile, for a dense one-page text PDF (two columns of 96 lines
// of 6.5 pt text, one of them set glyph by glyph) and for page 1 of a 500-page text document.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/editText.mjs

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { PDFDocument, StandardFonts } from '../tests/e2e/lib/pdflib.mjs';
import { userOf } from '../tests/e2e/lib/ui.mjs';
import { percentile } from './windowMeasures.mjs';

const RUNS = Number(process.env.RUNS ?? 5);
const WORDS = 'flashing eave reseal drain curb anchor rebar sleeve joist header footing slab pour'.split(' ');
const lineOf = (n) => Array.from({ length: 9 }, (_, k) => WORDS[(n * 7 + k * 3) % WORDS.length]).join(' ');

async function densePage() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([612, 792]);
  let runs = 0;
  for (let n = 0; n < 96; n++) {
    const y = 760 - 7.6 * n;
    page.drawText(lineOf(n), { x: 36, y, size: 6.5, font });
    runs++;
    let x = 316;
    for (const char of lineOf(n + 1)) {
      page.drawText(char, { x, y, size: 6.5, font });
      x += font.widthOfTextAtSize(char, 6.5);
      runs++;
    }
  }
  return { bytes: await doc.save(), runs };
}

async function longDocument(pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage([612, 792]);
    page.drawText(`Section ${i}`, { x: 40, y: 750, size: 16, font });
    for (let k = 0; k < 40; k++) page.drawText(lineOf(i + k), { x: 40, y: 720 - 14 * k, size: 10, font });
  }
  return doc.save();
}

// Chooses the tool and times, in the page, its press to the first frame with the outlines drawn.
const TIME_OUTLINES = `const done = arguments[0];
  const outlined = () => document.querySelectorAll('.pdf-page[data-page-number="1"] .text-block-outlines rect').length;
  const gaps = [];
  let last = performance.now();
  const start = last;
  document.querySelector('.markup-panel button[data-tool="textedit"]').click();
  const tick = (now) => {
    gaps.push(now - last);
    last = now;
    if (outlined() > 0) done({ ms: now - start, longest: Math.max(...gaps), blocks: outlined() });
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

async function measure(file) {
  const app = await RunningApp.start({ profile: makeProfile(), args: [file] });
  try {
    const user = await userOf(app);
    await user.waitFor(
      `return document.querySelector('.pdf-page[data-page-number="1"] canvas')?.width > 0 && !!document.querySelector('.markup-panel')`,
      120000,
    );
    // Start-up work (thumbnails, the text layer) settles first, so it does not count against the tool.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const times = [];
    const longest = [];
    let blocks = 0;
    for (let run = 0; run < RUNS; run++) {
      const result = await app.session.executeAsync(TIME_OUTLINES);
      times.push(result.ms);
      longest.push(result.longest);
      blocks = result.blocks;
      await user.click('.markup-panel button[data-tool="select"]');
      await user.waitFor(`return !document.querySelector('.text-block-outlines')`);
    }
    return { times, longest, blocks };
  } finally {
    await app.stop();
  }
}

const dir = makeProfile().home;
const dense = await densePage();
const denseFile = join(dir, 'Dense page.pdf');
writeFileSync(denseFile, dense.bytes);
const longFile = join(dir, 'Long document.pdf');
writeFileSync(longFile, await longDocument(500));

const median = (values) => percentile(values, 0.5);
for (const [name, file] of [
  [`dense page (${dense.runs} pieces of text drawn)`, denseFile],
  ['page 1 of 500 text pages', longFile],
]) {
  const { times, longest, blocks } = await measure(file);
  console.log(
    `${name}: ${blocks} blocks outlined ${median(times).toFixed(0)} ms after choosing Edit text ` +
      `(median of ${RUNS}; ${times.map((t) => t.toFixed(0)).join(', ')}), longest frame meanwhile ` +
      `${median(longest).toFixed(0)} ms (median), ${Math.max(...longest).toFixed(0)} ms (worst)`,
  );
}
