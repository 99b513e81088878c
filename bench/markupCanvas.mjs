// Prints markup-canvas figures for the real window under Xvfb: the time to draw a page's overlay of 1,000 markups
// of mixed kinds, the frames while one of them is dragged across the page at 60 moves a second (95th percentile
// and longest frame), and the frames dropped while scrolling a 200-page set carrying 50 markups on each page, side
// by side with the same set without markups.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/markupCanvas.mjs

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { CONTROL, drag, press, windowPoint } from '../tests/e2e/lib/gestures.mjs';
import { makePdf, withMarkups } from '../tests/e2e/lib/pdfs.mjs';
import { userOf } from '../tests/e2e/lib/ui.mjs';
import { SCROLL_FRAMES } from './scrollFrames.mjs';
import { percentile } from './windowMeasures.mjs';

const RUNS = Number(process.env.RUNS ?? 3);
const SCROLL_MS = Number(process.env.SCROLL_MS ?? 15000);
const FRAME_MS = 1000 / 60;
const COLORS = ['#e5484d', '#3b82f6', '#30a46c', '#f76b15'];

// A markup of one of eight kinds at a spot of a Letter page, by its number.
function markup(page, n) {
  const x = 30 + ((n * 53) % 520);
  const y = 30 + ((n * 97) % 700);
  const base = { id: `a-${page}-${n}`, page, color: COLORS[n % COLORS.length], opacity: 1 };
  switch (n % 8) {
    case 0:
      return { ...base, type: 'rect', x, y, w: 40, h: 24, strokeWidth: 2 };
    case 1:
      return { ...base, type: 'ellipse', x, y, w: 36, h: 36, strokeWidth: 2 };
    case 2:
      return { ...base, type: 'line', x1: x, y1: y, x2: x + 50, y2: y + 20, strokeWidth: 2 };
    case 3:
      return { ...base, type: 'arrow', x1: x, y1: y, x2: x + 40, y2: y - 30, strokeWidth: 2 };
    case 4:
      return { ...base, type: 'ink', points: [x, y, x + 10, y + 8, x + 20, y + 2, x + 30, y + 12], strokeWidth: 2 };
    case 5:
      return { ...base, type: 'text', x, y, w: 90, h: 20, text: `Note ${n}`, fontSize: 10 };
    case 6:
      return { ...base, type: 'cloudshape', x, y, w: 60, h: 40, strokeWidth: 2 };
    default:
      return { ...base, type: 'callout', x, y, w: 40, h: 30, shape: 'circle', label: `C${n}`, labelDx: 0, labelDy: -30,
        strokeWidth: 2 };
  }
}

const markupsFor = (pages, perPage) =>
  Array.from({ length: pages }, (_, p) => Array.from({ length: perPage }, (_, n) => markup(p + 1, n))).flat();

// Counts the frame gaps from the next frame on until stopped; the result is read with FRAME_GAPS_READ.
const FRAME_GAPS_START = `
  window.__gaps = []; let last = null;
  const tick = (now) => { if (last !== null) window.__gaps.push(now - last); last = now;
    if (window.__gaps !== null) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;
const FRAME_GAPS_READ = `const gaps = window.__gaps; window.__gaps = null; return gaps;`;


async function densePage(dir) {
  const file = join(dir, 'Dense page.pdf');
  writeFileSync(file, await withMarkups(await makePdf({ pages: 1 }), markupsFor(1, 1000)));
  const app = await RunningApp.start({ profile: makeProfile(), args: [file] });
  try {
    const user = await userOf(app);
    // From the page's canvas drawn to every markup of the overlay in the document.
    const drawn = await app.session.executeAsync(`const done = arguments[0];
      let canvasAt = null;
      const poll = () => {
        const now = performance.now();
        if (canvasAt === null && document.querySelector('.pdf-page canvas')?.width > 0) canvasAt = now;
        if (document.querySelectorAll('svg.page-markups [data-annot-id]').length >= 1000) {
          requestAnimationFrame(() => done({ canvasAt, overlayAt: performance.now() }));
        } else requestAnimationFrame(poll);
      };
      poll();`);
    const first = markup(1, 0);
    const dragOnce = async (dx, dy) => {
      const from = await windowPoint(user, 1, first.x + 1 + dx, first.y + 12 + dy);
      const to = await windowPoint(user, 1, first.x + 200 + dx, first.y + 300 + dy);
      await drag(app, from, from, { steps: 0 });
      await user.state(FRAME_GAPS_START);
      // 120 moves 16 ms apart: two seconds of dragging at 60 moves a second.
      await drag(app, from, to, { steps: 120 });
      return user.state(FRAME_GAPS_READ);
    };
    const gaps = await dragOnce(0, 0);
    // The same drag back, with the page thumbnails closed: what they cost.
    await press(app, 'b', [CONTROL]);
    await user.waitFor(`return !document.querySelector('[data-thumbnail]')`);
    const gapsNoThumbs = await dragOnce(199, 288);
    console.log(`  without thumbnails: frame p95 ${percentile(gapsNoThumbs, 0.95).toFixed(1)} ms`);
    return { overlayMs: drawn.overlayAt - drawn.canvasAt, gaps };
  } finally {
    await app.stop();
  }
}

async function scrollSet(dir, perPage) {
  const file = join(dir, `Set ${perPage}.pdf`);
  writeFileSync(file, await withMarkups(await makePdf({ pages: 200 }), markupsFor(200, perPage)));
  const app = await RunningApp.start({ profile: makeProfile(), args: [file] });
  try {
    const user = await userOf(app);
    await user.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0`, 60000);
    if (perPage > 0) await user.waitFor(`return !!document.querySelector('svg.page-markups [data-annot-id]')`, 60000);
    return await app.session.executeAsync(SCROLL_FRAMES, '[data-document-view]', SCROLL_MS, FRAME_MS, 500);
  } finally {
    await app.stop();
  }
}

const dir = makeProfile().home;
const overlay = [];
const dragGaps = [];
const scrolls = { 0: [], 50: [] };
for (let run = 1; run <= RUNS; run++) {
  const dense = await densePage(dir);
  overlay.push(dense.overlayMs);
  dragGaps.push(...dense.gaps);
  // Interleaved, so the machine's load falls on both alike.
  for (const perPage of [0, 50]) scrolls[perPage].push(await scrollSet(dir, perPage));
  console.log(`run ${run}: overlay ${dense.overlayMs.toFixed(0)} ms, drag p95 ${percentile(dense.gaps, 0.95).toFixed(1)} ms`);
}
const median = (values) => percentile(values, 0.5);
const slow = dragGaps.filter((gap) => gap > 25).length;
console.log(`1,000 markups on a page: overlay drawn ${median(overlay).toFixed(0)} ms after the page (median of ${RUNS})`);
console.log(`dragging one of them: frame p95 ${percentile(dragGaps, 0.95).toFixed(1)} ms, longest ` +
  `${Math.max(...dragGaps).toFixed(1)} ms, ${slow} of ${dragGaps.length} frames over 25 ms`);
for (const perPage of [0, 50]) {
  const dropped = scrolls[perPage].map((s) => s.dropped);
  const longest = scrolls[perPage].map((s) => s.longest);
  console.log(`scrolling 200 pages with ${perPage} markups each: dropped ${dropped.join(', ')} frames ` +
    `(median ${median(dropped)}), longest frame ${median(longest).toFixed(0)} ms`);
}
