// Prints drawing figures for the real window under Xvfb: a 5-second free-hand ink stroke at 120 pointer events per
// second (frames dropped, longest frame, points stored, the time from its last move to the stroke stored) beside the
// engine's floor in the same web view (a bare page whose polyline grows by a point per move, drawn where ours is),
// and the time from mouse-up to the highlight drawn for a selection over a 2,000-word page. The load is printed with
// the figures. Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/drawing.mjs

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { CONTROL, press, windowPoint } from '../tests/e2e/lib/gestures.mjs';
import { userOf } from '../tests/e2e/lib/ui.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const { PDFDocument, StandardFonts } = require('@cantoo/pdf-lib');

const RUNS = Number(process.env.RUNS ?? 3);
const STROKE_MS = 5000;
const EVENTS_PER_S = 120;
const FRAME_MS = 1000 / 60;
const WORDS = 2000;

// Page 1 blank for ink; page 2 holds 2,000 words in 9-pt lines.
async function fixture() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  doc.addPage([612, 792]);
  const page = doc.addPage([612, 792]);
  const vocabulary = ['rebar', 'slab', 'pour', 'inspect', 'grid', 'line', 'north', 'beam', 'column', 'anchor'];
  let line = [];
  let y = 770;
  for (let i = 0; i < WORDS; i++) {
    line.push(vocabulary[(i * 7) % vocabulary.length]);
    if (line.length === 23 || i === WORDS - 1) {
      page.drawText(line.join(' '), { x: 20, y, size: 9, font });
      line = [];
      y -= 8.6;
    }
  }
  return doc.save();
}

// In the page: counts animation frames and the longest gap until asked to stop.
const FRAME_COUNTER = `
  // Each stroke's counter keeps its own record, so it stops for good with its stroke.
  const f = { last: null, gaps: [], on: true };
  const tick = (now) => {
    if (f.last !== null) f.gaps.push(now - f.last);
    f.last = now;
    if (f.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// In the page: a press, pointer moves at a steady rate and the release on the overlay, with the frames counted.
// The stroke counts as stored once the page shows one markup more than at the press.
const MOVES = `
  const [target, stored, from, span, count, interval, done] = [document.querySelector(arguments[0]), ...[...arguments].slice(1)];
  const shown = () => document.querySelectorAll(stored).length;
  const before = shown();
  ${FRAME_COUNTER}
  const event = (type, x, y, buttons) => target.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId: 1,
    pointerType: 'mouse', isPrimary: true, button: 0, buttons, clientX: x, clientY: y }));
  event('pointerdown', from.x, from.y, 1);
  let i = 0;
  let script = 0;
  const started = performance.now();
  const timer = setInterval(() => {
    i++;
    const t = i / count;
    const x = from.x + span * t;
    const y = from.y + 120 * Math.sin(t * 6 * Math.PI) + span * t;
    const t0 = performance.now();
    event('pointermove', x, y, 1);
    script += performance.now() - t0;
    if (i >= count) {
      clearInterval(timer);
      const lastMove = performance.now();
      event('pointerup', x, y, 0);
      const elapsed = lastMove - started;
      const check = () => {
        if (shown() <= before) return requestAnimationFrame(check);
        f.on = false;
        done({ elapsed, gaps: f.gaps, script, storedMs: performance.now() - lastMove });
      };
      // Looked at once the release's own work has run (the page's renderer finishes it in a microtask).
      void Promise.resolve().then(check);
    }
  }, interval);`;

// Where a run's stroke lies in the window: each run starts left of the last, off the strokes already there. The
// floor draws the same stroke at the same window points, since what a frame costs depends on where it paints.
async function strokePlace(user, run) {
  await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
  const from = await windowPoint(user, 1, 120 - 30 * run, 150);
  return { from, span: (await windowPoint(user, 1, 500, 650)).x - from.x };
}

async function inkStroke(app, user, { from, span }) {
  const before = await user.state(`return document.querySelectorAll('.pdf-page[data-page-number="1"] [data-annot-id]').length`);
  const count = (STROKE_MS / 1000) * EVENTS_PER_S;
  const { elapsed, gaps, script, storedMs } = await app.session.executeAsync(MOVES,
    '.pdf-page[data-page-number="1"] .page-markup-overlay', '.pdf-page[data-page-number="1"] .markup-layer > [data-annot-id]',
    from, span, count, 1000 / EVENTS_PER_S);
  await user.waitFor(`return document.querySelectorAll('.pdf-page[data-page-number="1"] [data-annot-id]').length > ${before}`);
  const points = await user.state(`const g = [...document.querySelectorAll('.pdf-page[data-page-number="1"] .markup-layer > [data-annot-id]')].at(-1);
    const p = g.querySelector('polyline, path'); return (p.getAttribute('points') ?? p.getAttribute('d')).trim().split(/[ ,LMQC]+/).filter(Boolean).length / 2`);
  const dropped = gaps.reduce((n, gap) => n + Math.max(0, Math.round(gap / FRAME_MS) - 1), 0);
  const over = gaps.filter((gap) => gap > 16.7).length;
  const median = [...gaps].sort((a, b) => a - b)[Math.floor(gaps.length / 2)];
  return { count, elapsed, script, storedMs, frames: gaps.length, median, dropped, over, longest: Math.max(...gaps), points };
}

// The floor: a bare page laid over the window where page 1 is, its polyline growing by a point per move, stored
// (kept as a markup of its own) at the release.
const BARE_PAGE = `
  const page = document.querySelector('.pdf-page[data-page-number="1"]').getBoundingClientRect();
  const bare = document.createElement('div');
  bare.className = 'bare-page';
  bare.style.cssText = 'position:fixed;inset:0;background:#fff;z-index:99999';
  bare.innerHTML = '<svg xmlns="http://www.w3.org/2000/svg" style="position:absolute;left:' + page.left + 'px;top:' +
    page.top + 'px;width:' + page.width + 'px;height:' + page.height + 'px"></svg>';
  const svg = bare.firstChild;
  let line = null;
  const at = (e) => { const p = svg.createSVGPoint(); p.x = e.clientX - page.left; p.y = e.clientY - page.top; return p; };
  bare.addEventListener('pointerdown', (e) => {
    line = document.createElementNS('http://www.w3.org/2000/svg', 'polyline');
    line.setAttribute('style', 'fill:none;stroke:#e5484d;stroke-width:2;stroke-linecap:round;stroke-linejoin:round');
    line.points.appendItem(at(e));
    svg.append(line);
  });
  bare.addEventListener('pointermove', (e) => { if (line) line.points.appendItem(at(e)); });
  bare.addEventListener('pointerup', () => { line?.setAttribute('data-stored', ''); line = null; });
  document.body.append(bare);`;

async function bareStroke(app, user, { from, span }) {
  await user.state(BARE_PAGE);
  const count = (STROKE_MS / 1000) * EVENTS_PER_S;
  const { elapsed, gaps, storedMs } = await app.session.executeAsync(MOVES, '.bare-page', '.bare-page [data-stored]',
    from, span, count, 1000 / EVENTS_PER_S);
  await user.state(`document.querySelector('.bare-page').remove()`);
  const dropped = gaps.reduce((n, gap) => n + Math.max(0, Math.round(gap / FRAME_MS) - 1), 0);
  return { elapsed, storedMs, dropped, longest: Math.max(...gaps) };
}

async function highlightPage(user) {
  await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
  await user.waitFor(`return document.querySelectorAll('.pdf-page[data-page-number="2"] .textLayer span').length > 50`, 20000);
  // The whole page's text selected as a drag would, then the mouse-up the tool acts on.
  return user.state(`
    const layer = document.querySelector('.pdf-page[data-page-number="2"] .textLayer');
    const spans = [...layer.querySelectorAll('span')].filter((s) => s.textContent.trim());
    const range = document.createRange();
    range.setStart(spans[0].firstChild, 0);
    range.setEnd(spans.at(-1).firstChild, spans.at(-1).textContent.length);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    const svg = document.querySelector('.pdf-page[data-page-number="2"] svg.page-markups');
    const before = Number(svg.dataset.markupCount);
    const start = performance.now();
    spans.at(-1).dispatchEvent(new MouseEvent('mouseup', { bubbles: true, button: 0 }));
    return new Promise((done) => {
      const check = () => {
        if (Number(svg.dataset.markupCount) > before) {
          requestAnimationFrame(() => done({ ms: performance.now() - start, words: layer.textContent.split(/\\s+/).filter(Boolean).length,
            rects: [...svg.querySelectorAll('.markup-layer > [data-annot-id]')].at(-1).querySelectorAll('rect').length }));
        } else requestAnimationFrame(check);
      };
      check();
    });`);
}

const profile = makeProfile();
const file = join(profile.home, 'Drawing bench.pdf');
writeFileSync(file, await fixture());
const app = await RunningApp.start({ profile, args: [file] });
try {
  const user = await userOf(app);
  await user.waitFor(`return !!document.querySelector('.markup-panel') && !!document.querySelector('.pdf-page[data-page-number="1"] svg.page-markups')`, 20000);
  const choose = (id) => user.click(`.markup-panel button[data-tool="${id}"]`);
  console.log(`load at the start: ${execFileSync('uptime', { encoding: 'utf8' }).trim()}`);
  const dropped = { ours: [], floor: [] };
  for (let run = 1; run <= RUNS; run++) {
    await choose('ink');
    const place = await strokePlace(user, run);
    const ink = await inkStroke(app, user, place);
    console.log(
      `ink run ${run}: ${ink.count} moves over ${ink.elapsed.toFixed(0)} ms (${ink.script.toFixed(0)} ms in the handlers), ${ink.frames} frames, ${ink.dropped} dropped, ` +
        `${ink.over} over 16.7 ms, median ${ink.median.toFixed(1)} ms, longest ${ink.longest.toFixed(1)} ms, ` +
        `${ink.points} points stored ${ink.storedMs.toFixed(1)} ms after the last move ` +
        `(${(ink.storedMs / ink.median).toFixed(2)} median frames)`,
    );
    // Interleaved with ours, so the machine's load falls on both alike.
    const bare = await bareStroke(app, user, place);
    console.log(`floor run ${run}: moves over ${bare.elapsed.toFixed(0)} ms, ${bare.dropped} dropped, ` +
      `longest ${bare.longest.toFixed(1)} ms, stored ${bare.storedMs.toFixed(1)} ms after the last move`);
    dropped.ours.push(ink.dropped);
    dropped.floor.push(bare.dropped);
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const [ours, floor] = [median(dropped.ours), median(dropped.floor)];
  console.log(`ink stroke, frames dropped: ours ${ours} (${dropped.ours.join(', ')}), floor ${floor} ` +
    `(${dropped.floor.join(', ')}), ratio ${(ours / Math.max(1, floor)).toFixed(2)}; load ${execFileSync('uptime', { encoding: 'utf8' }).trim()}`);
  await choose('highlight');
  for (let run = 1; run <= RUNS; run++) {
    const hl = await highlightPage(user);
    console.log(`highlight run ${run}: ${hl.words} words, mouse-up to drawn ${hl.ms.toFixed(1)} ms, ${hl.rects} rectangles`);
    // Undone, so the next run highlights the same text afresh.
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return document.querySelector('.pdf-page[data-page-number="2"] svg.page-markups').dataset.markupCount === '0'`);
  }
} finally {
  await app.stop();
}
