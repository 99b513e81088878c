// Prints the longest stall of the page's thread in the real window while it does its long PDF work: saving 500
// pages with 1,000 markups, opening a 300-sheet ARCH D set (dropped on the window, until its first page is drawn),
// rotating a page of a 300-sheet set (the first edit a moment after the set shows, then a later one), merging
// 20 files listed from the command line, and compressing photo pages. A stall is the longest gap between two
// animation frames (WebKitGTK reports no "longtask" entries; when an engine does, the longest one is printed
// too). Beside each, the work's time in the window and the time qpdf or Ghostscript takes for the same output.
// A first row shows the floor: the longest gap while the window is left alone. Each row also gives the processor
// time the web processes used meanwhile, every thread counted: a window left alone should use next to none. The
// compress row is also run, for information, as a user's Mesa composites (on its own threads) rather than as the
// tests do, and the open row with the shader cache a user's Mesa keeps on disk, which a test profile lacks, and
// with the drop a moment after the start page shows rather than at once.
// BASELINE_BINARY, when set, runs the same work on another build, one run after the other per task.
// LONG_TASKS, when set, runs only the rows whose name holds one of its comma-separated words (the floor always runs).
// LONG_TASK_ROUNDS (1 when unset) repeats each task that many times, the builds taking turns, and prints the
// median with the lowest and highest beside it: one run on a shared machine swings by half. The reference runs
// once in each round too.
// Run after an automation build:
//   KORVENAST_BINARY=build-test/src/korvenast [BASELINE_BINARY=...] env -u DISPLAY xvfb-run -a \
//     -s "-screen 0 1400x900x24" dbus-run-session -- node bench/longTasks.mjs

import { execFile } from 'node:child_process';
import { availableParallelism, loadavg } from 'node:os';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

import { binary, makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { PDFDocument, StandardFonts } from '../tests/e2e/lib/pdflib.mjs';
import { withMarkups } from '../tests/e2e/lib/pdfs.mjs';
import { drawingSet } from './drawingSets.mjs';
import {
  compositingNote, patientWait, percentile, USERS_COMPOSITING, usersShaderCache, webProcessCpuMs,
} from './windowMeasures.mjs';

const run = promisify(execFile);
const baseline = process.env.BASELINE_BINARY ? resolve(process.env.BASELINE_BINARY) : null;

const PAGE_COUNT = `(document.querySelector('input[aria-label="Page number"]')?.nextElementSibling?.textContent)`;
const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const dialogButton = (text) =>
  `[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.startsWith(${JSON.stringify(text)}))`;

// Watches the frames from now on: the longest gap between two of them, and the longest "longtask" entry.
const WATCH = `
  const watch = { longest: 0, longTask: null, last: performance.now(), on: true, beat: performance.now(), longestBeat: 0 };
  window.__watch = watch;
  // A timer beside the frames: its gaps are the script thread's own, while a frame can also wait on the
  // compositor or on the host's main loop.
  watch.timer = setInterval(() => {
    const now = performance.now();
    watch.longestBeat = Math.max(watch.longestBeat, now - watch.beat);
    watch.beat = now;
  }, 5);
  const tick = (now) => {
    watch.longest = Math.max(watch.longest, now - watch.last);
    watch.last = now;
    if (watch.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
    watch.longTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) watch.longTask = Math.max(watch.longTask, entry.duration);
    }).observe({ type: 'longtask' });
  }
  window.__started = performance.now();`;
// The page's own measures of the phases of its document work (named "korvenast …"), summed by name.
const PHASES = `
  window.phasesSince = (start) => {
    const sums = {};
    for (const entry of performance.getEntriesByType('measure')) {
      if (!entry.name.startsWith('korvenast ') || entry.startTime < start) continue;
      const name = entry.name.slice('korvenast '.length);
      sums[name] = (sums[name] ?? 0) + entry.duration;
    }
    return sums;
  };`;
const STOP = `${PHASES}
  const w = window.__watch; w.on = false; clearInterval(w.timer);
  return { longest: Math.max(w.longest, performance.now() - w.last), longestBeat: w.longestBeat, longTask: w.longTask,
           ms: window.__done - window.__started, phases: phasesSince(window.__started) };`;
// Marks the end of the work in the page once the condition holds, checked on every frame.
const doneWhen = (condition) => `
  const check = () => { if (${condition}) window.__done = performance.now(); else requestAnimationFrame(check); };
  requestAnimationFrame(check);`;

function textPages(doc, font, count, label) {
  for (let i = 1; i <= count; i++) {
    const page = doc.addPage([612, 792]);
    for (let k = 0; k < 12; k++) {
      page.drawText(`${label} page ${i}, line ${k}: change order, T&M ticket, close-out`, { x: 40, y: 740 - 18 * k, size: 10, font });
    }
  }
}

async function textPdf(count, label) {
  const doc = await PDFDocument.create();
  textPages(doc, await doc.embedFont(StandardFonts.Helvetica), count, label);
  return doc.save();
}

const note = (page, k) => ({
  id: `n-${page}-${k}`, page, type: 'text', color: '#e5484d', opacity: 1,
  x: 60 + 200 * k, y: 500, w: 160, h: 24, fontSize: 12, text: `Note ${k + 1} on page ${page}`,
});

async function photoPdf(dir, pages) {
  const photos = Array.from({ length: pages }, (_, i) => join(dir, `photo-${i}.jpg`));
  for (let i = 0; i < pages; i += availableParallelism()) {
    await Promise.all(photos.slice(i, i + availableParallelism()).map((photo, k) =>
      run('convert', ['-size', '2000x1500', '-seed', String(i + k + 1), 'plasma:fractal', '-quality', '95', photo])));
  }
  const doc = await PDFDocument.create();
  for (const photo of photos) {
    const page = doc.addPage([612, 792]);
    page.drawImage(await doc.embedJpg(readFileSync(photo)), { x: 36, y: 216, width: 540, height: 405 });
    rmSync(photo);
  }
  return doc.save();
}

async function timed(program, args) {
  const start = performance.now();
  await run(program, args, { maxBuffer: 1 << 26 });
  return performance.now() - start;
}

// One task in a fresh window of `program`: `ready` holds once the window can start it, `start` begins it in the
// page and `done` holds once its result shows; `warmUp` runs before and `settle` ms pass, as a user takes to click.
// `env` is added to the window's environment.
async function inWindow(program, fixtures, { args, env, ready, warmUp, settle = 0, start, done }) {
  const profile = makeProfile();
  const app = await RunningApp.start({ profile, program, args: args(fixtures), env });
  try {
    await patientWait(app, `return ${ready}`);
    if (warmUp) {
      await app.session.execute(warmUp.run);
      await patientWait(app, `return ${warmUp.until}`);
    }
    if (settle) await new Promise((r) => setTimeout(r, settle));
    const begin = typeof start === 'function' ? start(fixtures) : start;
    const cpuBefore = webProcessCpuMs(app.driver.pid);
    await app.session.execute(`${WATCH}${doneWhen(done)}${begin}`);
    await patientWait(app, 'return window.__done !== undefined');
    // A web process that ended meanwhile takes its time out of the sum.
    const cpuMs = Math.max(0, webProcessCpuMs(app.driver.pid) - cpuBefore);
    return { ...(await app.session.execute(STOP)), cpuMs };
  } finally {
    await app.stop();
    rmSync(profile.root, { recursive: true, force: true });
  }
}

const dir = join(makeProfile().root, 'long-tasks');
mkdirSync(dir, { recursive: true });
const file = (name, bytes) => {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
};

const ROUNDS = Math.max(1, Number(process.env.LONG_TASK_ROUNDS ?? 1));

// One figure of the runs: the value alone, or the median with the range.
function figure(values, digits = 0) {
  const text = (value) => value.toFixed(digits);
  if (values.length === 1) return text(values[0]);
  const sorted = [...values].sort((a, b) => a - b);
  return `${text(percentile(sorted, 0.5))} (${text(sorted[0])}–${text(sorted.at(-1))})`;
}

function describeRuns(runs) {
  const longTasks = runs.map((run) => run.longTask).filter((value) => value !== null);
  const longTaskText = longTasks.length > 0 ? `, longtask ${figure(longTasks)}` : '';
  return `frames ${figure(runs.map((run) => run.longest))} / script ${figure(runs.map((run) => run.longestBeat))} ms`
    + `${longTaskText}, ${figure(runs.map((run) => run.ms / 1000), 2)} s`
    + `, web processes ${figure(runs.map((run) => run.cpuMs))} ms of processor, load ${figure(runs.map((run) => run.load), 1)}`;
}

function describePhases(runs) {
  const names = [...new Set(runs.flatMap((run) => Object.keys(run.phases ?? {})))];
  if (names.length === 0) return 'none measured';
  return names.map((name) => `${name} ${figure(runs.map((run) => run.phases?.[name] ?? 0))} ms`).join(', ');
}

const SAVE_PAGES = 500;
const ROTATE_PAGES = 300;
const SET_SHEETS = 300;
const MERGE_FILES = 20;
const MERGE_PAGES = 50;
const PHOTO_PAGES = 12;

try {
  console.log('Writing fixtures…');
  const saveBytes = await withMarkups(await textPdf(SAVE_PAGES, 'Saved'),
    Array.from({ length: SAVE_PAGES }, (_, i) => [note(i + 1, 0), note(i + 1, 1)]).flat());
  const rotateBytes = await textPdf(ROTATE_PAGES, 'Sheet');
  const setBytes = await drawingSet(SET_SHEETS);
  const merges = [];
  for (let n = 1; n <= MERGE_FILES; n++) merges.push(file(`merge-${String(n).padStart(2, '0')}.pdf`, await textPdf(MERGE_PAGES, `File ${n}`)));
  const photos = file('photos.pdf', await photoPdf(dir, PHOTO_PAGES));

  // Compressing the photo pages; `env` as in inWindow.
  const compressTask = (name, env) => ({
    name,
    env,
    fixture: () => photos,
    args: (path) => [path],
    ready: `${PAGE_COUNT} === 'of ${PHOTO_PAGES}' && document.querySelector('.pdf-page canvas')?.width > 0
            && (document.querySelector('button[title^="Compress…"]').click(), true)
            && !!${dialogButton('Compress (')}
            && ([...document.querySelectorAll('[role=dialog] label')].find((l) => l.textContent.startsWith('Standard')).querySelector('input').click(), true)`,
    start: `${dialogButton('Compress (')}.click();`,
    done: `!!document.querySelector('[data-compress-result]')`,
    reference: async (path) => ['gs /ebook', await timed('gs', ['-q', '-sDEVICE=pdfwrite', '-dPDFSETTINGS=/ebook', '-o', join(dir, 'gs.pdf'), path])],
  });

  // With `fillsCache` the task runs once in each build before the measured rounds, uncounted, to fill the cache
  // that `env` names. With `settle` the drop comes that many ms after the start page shows, as a user's would,
  // once the page has loaded the code it warms up while that page shows.
  const openTask = (name, env, fillsCache = false, settle = 0) => ({
    name,
    env,
    fillsCache,
    settle,
    fixture: () => file('set.pdf', setBytes),
    args: () => [],
    ready: `!!window.__KORVENAST_BRIDGE__ && !!document.querySelector('button[title^="Open"]')`,
    // As the host tells the page of files dropped on the window.
    start: (path) => `window.__KORVENAST_BRIDGE__.event('window:drop', { paths: [${JSON.stringify(path)}], position: { x: 700, y: 450 } });`,
    done: `${PAGE_COUNT} === 'of ${SET_SHEETS}' && document.querySelector('.pdf-page canvas')?.width > 0`,
    reference: async (path) => ['qpdf --check', await timed('qpdf', ['--check', path])],
  });

  const tasks = [
    {
      // The floor: the longest gap between frames of a window left alone on this machine as loaded now.
      name: 'nothing for 5 s (the floor)',
      fixture: () => file('idle.pdf', rotateBytes),
      args: (path) => [path],
      ready: `${PAGE_COUNT} === 'of ${ROTATE_PAGES}' && document.querySelector('.pdf-page canvas')?.width > 0`,
      start: 'window.__until = performance.now() + 5000;',
      done: 'performance.now() > window.__until',
      reference: async () => ['—', 0],
    },
    {
      // A window left on the start page once its template cards are drawn: its processor time should be next to none.
      name: 'the start page for 5 s',
      fixture: () => null,
      args: () => [],
      ready: `document.querySelectorAll('[data-start-templates] img').length > 0 && !document.querySelector('.animate-pulse')`,
      settle: 1000,
      start: 'window.__until = performance.now() + 5000;',
      done: 'performance.now() > window.__until',
      reference: async () => ['—', 0],
    },
    {
      name: `save ${SAVE_PAGES} pages, ${2 * SAVE_PAGES} markups`,
      fixture: () => file('save.pdf', saveBytes),
      // Each run saves the file as made: a run over the file an earlier one saved would find its copies drawn.
      // The reference rewrites what the last run saved.
      args: () => [file('save.pdf', saveBytes)],
      ready: `${PAGE_COUNT} === 'of ${SAVE_PAGES}' && document.querySelector('.pdf-page[data-page-number="1"] [data-markup-count]')?.dataset.markupCount === '2'`,
      start: `window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true }));`,
      done: `${TOAST}.startsWith('Saved ')`,
      reference: async (path) => ['qpdf rewrite', await timed('qpdf', [path, join(dir, 'qpdf-save.pdf')])],
    },
    openTask(`open a ${SET_SHEETS}-sheet set`, {}),
    openTask(`open a ${SET_SHEETS}-sheet set dropped 2 s after the start page shows`, {}, false, 2000),
    openTask(`open a ${SET_SHEETS}-sheet set, with the shader cache a user's Mesa keeps`, usersShaderCache(join(dir, 'shader-cache')), true),
    {
      name: `rotate a page of ${ROTATE_PAGES} sheets (first edit)`,
      fixture: () => file('rotate.pdf', rotateBytes),
      args: (path) => [path],
      // Once the first page is drawn: the open's own drawing is not the rotate's.
      ready: `${PAGE_COUNT} === 'of ${ROTATE_PAGES}' && document.querySelector('.pdf-page canvas')?.width > 0
              && !!document.querySelector('button[title="Rotate 90° clockwise"]:not(:disabled)')`,
      // A user's moment after the set shows, in which the editable document may be made ready.
      settle: 2000,
      start: `document.querySelector('button[title="Rotate 90° clockwise"]').click();`,
      done: `(() => { const b = document.querySelector('.pdf-page[data-page-number="1"]')?.getBoundingClientRect();
                      return !!b && b.width > b.height; })()`,
      reference: async (path) => ['qpdf --rotate', await timed('qpdf', [path, '--rotate=+90:1', join(dir, 'qpdf-rotate.pdf')])],
    },
    {
      name: `rotate a page of ${ROTATE_PAGES} sheets (later edit)`,
      fixture: () => file('rotate.pdf', rotateBytes),
      args: (path) => [path],
      // Once the first page is drawn: the open's own drawing is not the rotate's.
      ready: `${PAGE_COUNT} === 'of ${ROTATE_PAGES}' && document.querySelector('.pdf-page canvas')?.width > 0
              && !!document.querySelector('button[title="Rotate 90° clockwise"]:not(:disabled)')`,
      // The first edit is made and shown before the measured one, which turns page 1 on to 180°.
      warmUp: {
        run: `document.querySelector('button[title="Rotate 90° clockwise"]').click();`,
        until: `(() => { const b = document.querySelector('.pdf-page[data-page-number="1"]')?.getBoundingClientRect();
                         return !!b && b.width > b.height; })()
                && !!document.querySelector('button[title="Rotate 90° clockwise"]:not(:disabled)')`,
      },
      start: `document.querySelector('button[title="Rotate 90° clockwise"]').click();`,
      done: `(() => { const b = document.querySelector('.pdf-page[data-page-number="1"]')?.getBoundingClientRect();
                      return !!b && b.width < b.height; })()`,
      reference: async (path) => ['qpdf --rotate', await timed('qpdf', [path, '--rotate=+90:1', join(dir, 'qpdf-rotate.pdf')])],
    },
    {
      name: `merge ${MERGE_FILES} files of ${MERGE_PAGES} pages`,
      fixture: () => merges,
      args: (paths) => ['--korvenast-merge', ...paths],
      ready: `!!${dialogButton(`Merge ${MERGE_FILES} files`)} && !${dialogButton(`Merge ${MERGE_FILES} files`)}.disabled`,
      start: `${dialogButton(`Merge ${MERGE_FILES} files`)}.click();`,
      done: `${PAGE_COUNT} === 'of ${MERGE_FILES * MERGE_PAGES}'`,
      reference: async (paths) => ['qpdf --pages', await timed('qpdf', ['--empty', '--pages', ...paths, '--', join(dir, 'qpdf-merge.pdf')])],
    },
    compressTask(`compress ${PHOTO_PAGES} photo pages (Standard)`, {}),
    compressTask(`compress ${PHOTO_PAGES} photo pages (Standard), ${compositingNote()}`, USERS_COMPOSITING),
  ];

  const programs = [['this build', binary], ...(baseline ? [['baseline', baseline]] : [])];
  const rows = [];
  const chosen = process.env.LONG_TASKS?.split(',').filter(Boolean);
  const wanted = (task, k) => k === 0 || !chosen || chosen.some((word) => task.name.includes(word));
  for (const task of tasks.filter(wanted)) {
    const fixtures = task.fixture();
    const cells = [task.name];
    const runs = programs.map(() => []);
    if (task.fillsCache) for (const [, program] of programs) await inWindow(program, fixtures, task);
    // The reference takes its turn in every round: one run of qpdf swings as much as one of ours.
    const references = [];
    let label;
    for (let round = 0; round < ROUNDS; round++) {
      for (const [k, [, program]] of programs.entries()) {
        runs[k].push({ load: loadavg()[0], ...(await inWindow(program, fixtures, task)) });
      }
      const [name, ms] = await task.reference(fixtures);
      label = name;
      references.push(ms / 1000);
    }
    for (const measured of runs) cells.push(describeRuns(measured));
    const phaseLines = programs.map(([name], k) => `    phases, ${name}: ${describePhases(runs[k])}`);
    cells.push(`${label} ${figure(references, 2)} s`);
    rows.push(cells);
    console.log(cells.join(' | '));
    for (const line of phaseLines) console.log(line);
  }
  console.log('');
  const header = ['task', ...programs.map(([name]) => name), 'reference'];
  const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  for (const row of [header, ...rows]) console.log(row.map((cell, i) => cell.padEnd(widths[i])).join('  '));
  console.log('Longest gap between animation frames / between 5 ms timer ticks of the page script; goal: under 50 ms.');
} finally {
  rmSync(join(dir, '..'), { recursive: true, force: true });
}
