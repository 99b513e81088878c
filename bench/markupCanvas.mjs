// Prints markup-canvas figures for the real window under Xvfb: the time to draw a page's overlay of 1,000 markups
// of mixed kinds, the frames while one of them is dragged across pages of 200 and 1,000 at 60 moves a second (95th
// percentile and longest frame), with snapping and its guides showing and again with Alt held, beside the engine's
// floor in the same web view (a bare page with the same shapes, one carried by a transform per pointer move), and
// the frames dropped while scrolling a 200-page set carrying 50
// markups on each page, side by side with the same set without markups. The load is printed with the figures.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/markupCanvas.mjs

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { ALT, CONTROL, drag, press, windowPoint } from '../tests/e2e/lib/gestures.mjs';
import { makePdf, withMarkups } from '../tests/e2e/lib/pdfs.mjs';
import { userOf } from '../tests/e2e/lib/ui.mjs';
import { SCROLL_FRAMES } from './scrollFrames.mjs';
import { percentile, webProcessCpuMs } from './windowMeasures.mjs';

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

// The same spot drawn bare: what the engine alone needs for a markup of that kind.
function bareShape({ type, x, y, color }) {
  const stroke = `fill="none" stroke="${color}" stroke-width="2"`;
  switch (type) {
    case 'rect':
      return `<rect x="${x}" y="${y}" width="40" height="24" ${stroke}/>`;
    case 'ellipse':
      return `<ellipse cx="${x + 18}" cy="${y + 18}" rx="18" ry="18" ${stroke}/>`;
    case 'line':
      return `<line x1="${x}" y1="${y}" x2="${x + 50}" y2="${y + 20}" ${stroke}/>`;
    case 'arrow':
      return `<line x1="${x}" y1="${y}" x2="${x + 40}" y2="${y - 30}" ${stroke}/>`;
    case 'ink':
      return `<polyline points="${x},${y} ${x + 10},${y + 8} ${x + 20},${y + 2} ${x + 30},${y + 12}" ${stroke}/>`;
    case 'text':
      return `<text x="${x}" y="${y + 12}" font-size="10" fill="${color}">Note</text>`;
    case 'cloudshape':
      return `<rect x="${x}" y="${y}" width="60" height="40" rx="8" ${stroke}/>`;
    default:
      return `<ellipse cx="${x + 20}" cy="${y + 15}" rx="20" ry="15" ${stroke}/><text x="${x}" y="${y - 20}" font-size="10" fill="${color}">C</text>`;
  }
}

// In the page: the bare page laid over the window where the real one is, its shapes drawn, and the first one on a
// layer of its own that follows the pointer by a transform from press to release.
const BARE_PAGE = `
  const [others, moving] = arguments;
  const page = document.querySelector('.pdf-page[data-page-number="1"]').getBoundingClientRect();
  const bare = document.createElement('div');
  bare.className = 'bare-page';
  bare.style.cssText = 'position:fixed;inset:0;background:#fff;z-index:99999';
  const svg = (shapes) => '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 612 792" style="position:absolute;left:' +
    page.left + 'px;top:' + page.top + 'px;width:' + page.width + 'px;height:' + page.height + 'px">' + shapes + '</svg>';
  bare.innerHTML = svg(others) + svg(moving);
  const layer = bare.lastChild;
  layer.style.willChange = 'transform';
  let from = null;
  bare.addEventListener('pointerdown', (e) => { from = { x: e.clientX, y: e.clientY }; });
  bare.addEventListener('pointermove', (e) => {
    if (from) layer.style.transform = 'translate(' + (e.clientX - from.x) + 'px,' + (e.clientY - from.y) + 'px)';
  });
  bare.addEventListener('pointerup', () => { from = null; layer.style.transform = ''; });
  document.body.append(bare);`;

// Counts the frame gaps from the next frame on until stopped, and the frames that show snap guides; the result is
// read with FRAME_GAPS_READ.
const FRAME_GAPS_START = `
  window.__gaps = []; window.__guided = 0; let last = null;
  const tick = (now) => { if (last !== null) window.__gaps.push(now - last); last = now;
    if (document.querySelector('.pdf-page [data-guide]')) window.__guided++;
    if (window.__gaps !== null) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;
const FRAME_GAPS_READ = `const gaps = window.__gaps; window.__gaps = null; return { gaps, guided: window.__guided };`;


async function densePage(dir, count) {
  const file = join(dir, `Dense page ${count}.pdf`);
  const markups = markupsFor(1, count);
  writeFileSync(file, await withMarkups(await makePdf({ pages: 1 }), markups));
  const app = await RunningApp.start({ profile: makeProfile(), args: [file] });
  try {
    const user = await userOf(app);
    // From the page's canvas drawn to every markup of the overlay in the document.
    const drawn = await app.session.executeAsync(`const done = arguments[0];
      let canvasAt = null;
      const poll = () => {
        const now = performance.now();
        if (canvasAt === null && document.querySelector('.pdf-page canvas')?.width > 0) canvasAt = now;
        if (document.querySelectorAll('svg.page-markups [data-annot-id]').length >= ${count}) {
          requestAnimationFrame(() => done({ canvasAt, overlayAt: performance.now() }));
        } else requestAnimationFrame(poll);
      };
      poll();`);
    const first = markup(1, 0);
    const dragOnce = async (dx, dy, keys = []) => {
      const from = await windowPoint(user, 1, first.x + 1 + dx, first.y + 12 + dy);
      const to = await windowPoint(user, 1, first.x + 200 + dx, first.y + 300 + dy);
      await drag(app, from, from, { steps: 0 });
      await user.state(FRAME_GAPS_START);
      const cpuBefore = webProcessCpuMs(app.driver.pid);
      // 120 moves 16 ms apart: two seconds of dragging at 60 moves a second.
      await drag(app, from, to, { steps: 120, keys });
      const cpuMs = webProcessCpuMs(app.driver.pid) - cpuBefore;
      return { ...(await user.state(FRAME_GAPS_READ)), cpuMs };
    };
    // Snapping is on (the markup panel shows and grid snap is on by default): the other markups' edges and centres
    // pull the dragged one, and their guides show.
    const snapping = await dragOnce(0, 0);
    // The floor: the same drag at the same window points over the bare page, in the same web view; what a frame
    // costs depends on where in the window it paints.
    await user.state(BARE_PAGE, markups.slice(1).map(bareShape).join(''), bareShape(first));
    const floor = await dragOnce(0, 0);
    await user.state(`document.querySelector('.bare-page').remove()`);
    // The same drag back with Alt held: no snapping and no guides.
    const free = await dragOnce(199, 288, [ALT]);
    // And forth again, with the page thumbnails closed: what they cost.
    await press(app, 'b', [CONTROL]);
    await user.waitFor(`return !document.querySelector('[data-thumbnail]')`);
    const noThumbs = await dragOnce(0, 0);
    console.log(`  ${count} markups without thumbnails: frame p95 ${percentile(noThumbs.gaps, 0.95).toFixed(1)} ms`);
    return { overlayMs: drawn.overlayAt - drawn.canvasAt, gaps: snapping.gaps, guided: snapping.guided, free: free.gaps,
      floor: floor.gaps, cpu: { snapping: snapping.cpuMs, free: free.cpuMs, floor: floor.cpuMs } };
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
const load = () => execFileSync('uptime', { encoding: 'utf8' }).trim();
const DENSITIES = [200, 1000];
const overlay = [];
const dragGaps = Object.fromEntries(
  DENSITIES.map((count) => [count, { ours: [], guided: 0, free: [], floor: [], cpu: { snapping: [], free: [], floor: [] } }]),
);
const scrolls = { 0: [], 50: [] };
console.log(`load at the start: ${load()}`);
for (let run = 1; run <= RUNS; run++) {
  for (const count of DENSITIES) {
    const dense = await densePage(dir, count);
    if (count === 1000) overlay.push(dense.overlayMs);
    dragGaps[count].ours.push(...dense.gaps);
    dragGaps[count].guided += dense.guided;
    dragGaps[count].free.push(...dense.free);
    dragGaps[count].floor.push(...dense.floor);
    for (const [what, ms] of Object.entries(dense.cpu)) dragGaps[count].cpu[what].push(ms);
    console.log(`run ${run}, ${count} markups: overlay ${dense.overlayMs.toFixed(0)} ms, drag p95 ` +
      `${percentile(dense.gaps, 0.95).toFixed(1)} ms, floor ${percentile(dense.floor, 0.95).toFixed(1)} ms`);
  }
  // Interleaved, so the machine's load falls on both alike.
  for (const perPage of [0, 50]) scrolls[perPage].push(await scrollSet(dir, perPage));
}
const median = (values) => percentile(values, 0.5);
console.log(`1,000 markups on a page: overlay drawn ${median(overlay).toFixed(0)} ms after the page (median of ${RUNS})`);
for (const count of DENSITIES) {
  const { ours, guided, free, floor, cpu } = dragGaps[count];
  const floorP95 = percentile(floor, 0.95);
  const row = (what, gaps) => {
    const p95 = percentile(gaps, 0.95);
    const slow = gaps.filter((gap) => gap > 25).length;
    return `dragging one of ${count} ${what}: frame p95 ${p95.toFixed(1)} ms, floor ${floorP95.toFixed(1)} ms, ` +
      `ratio ${(p95 / floorP95).toFixed(2)}; longest ${Math.max(...gaps).toFixed(1)} ms, ` +
      `${slow} of ${gaps.length} frames over 25 ms`;
  };
  // The web process's processor time for the two-second drag, median of the runs.
  const cpuText = (what) => `web process busy ${median(cpu[what])} ms (floor ${median(cpu.floor)} ms)`;
  console.log(`${row('with snapping', ours)}; guides shown in ${guided} of them; ${cpuText('snapping')}`);
  console.log(`${row('with Alt held (no snapping, no guides)', free)}; ${cpuText('free')}`);
}
for (const perPage of [0, 50]) {
  const dropped = scrolls[perPage].map((s) => s.dropped);
  const longest = scrolls[perPage].map((s) => s.longest);
  console.log(`scrolling 200 pages with ${perPage} markups each: dropped ${dropped.join(', ')} frames ` +
    `(median ${median(dropped)}), longest frame ${median(longest).toFixed(0)} ms`);
}
console.log(`load at the end: ${load()}`);
