// Prints viewer figures for the real window under Xvfb, ours beside the reference viewer that ships in
// pdfjs-dist, on the same drawing sets in the same web view: time to the first page painted, frames dropped while
// scrolling end to end, the web process's memory after the scroll, and how many pages were rendered where.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/viewer.mjs
// The reference viewer is put into the running page through WebDriver, so nothing of it ships.

import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';

import { binary, makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { drawingSet } from './drawingSets.mjs';
import { SCROLL_FRAMES } from './scrollFrames.mjs';
import { webProcessRss } from './windowMeasures.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const { PDFDocument } = require('@cantoo/pdf-lib');
const pdfjsDir = dirname(require.resolve('pdfjs-dist/package.json'));

const RUNS = Number(process.env.RUNS ?? 3);
const SCROLL_MS = Number(process.env.SCROLL_MS ?? 20000);
const FRAME_MS = 1000 / 60;

// In the page: resolves with the time from the first sign of the open (a tab, or the reference viewer's start) to
// the first page's canvas holding the title block's border, which pdf.js paints after the sheet's lines.
const PAINT_PROBE = `
  window.__firstPaint = (pageSelector) => new Promise((resolve) => {
    const check = () => {
      const canvas = document.querySelector(pageSelector + ' canvas');
      if (canvas && canvas.width > 0) {
        const x = Math.floor(canvas.width * 2375 / 2592), y = Math.floor(canvas.height * (1728 - 40) / 1728);
        try {
          const px = canvas.getContext('2d').getImageData(x - 3, y - 3, 7, 7).data;
          for (let i = 0; i < px.length; i += 4) if (px[i + 3] > 0 && px[i] < 160) return resolve(performance.now());
        } catch { /* not drawable yet */ }
      }
      requestAnimationFrame(check);
    };
    check();
  });`;

// In the page: counts every pdf.js page render and how far it lies from the pages in view.
const RENDER_COUNTER = `
  const [tiny, workerUrl, done] = arguments;
  const bytes = Uint8Array.from(atob(tiny), (c) => c.charCodeAt(0));
  const port = new Worker(workerUrl, { type: 'module' });
  const worker = pdfjsLib.PDFWorker.create({ port });
  pdfjsLib.getDocument({ data: bytes, worker, isEvalSupported: false }).promise.then(async (pdf) => {
    const proto = Object.getPrototypeOf(await pdf.getPage(1));
    await pdf.destroy(); worker.destroy(); port.terminate();
    window.__renders = [];
    const original = proto.render;
    proto.render = function (...args) {
      const shown = [...document.querySelectorAll(window.__pageSelector)].filter((el) => {
        const b = el.getBoundingClientRect(); return b.bottom > 0 && b.top < innerHeight && b.height > 0;
      }).map((el) => Number(el.dataset.pageNumber));
      const distance = shown.length ? Math.min(...shown.map((p) => Math.abs(p - this.pageNumber))) : Infinity;
      // Our thumbnails are told apart, as the reference has none: pages draw without their form widgets, which
      // the page's form layer shows, and thumbnails with them. Both draw on canvases outside the window's document.
      const page = args[0]?.annotationMode === pdfjsLib.AnnotationMode.ENABLE_FORMS;
      window.__renders.push({ distance, inView: !window.__thumbnailsDetached || page });
      return original.apply(this, args);
    };
    done(true);
  });`;

const tinyPdf = async () => {
  const doc = await PDFDocument.create();
  doc.addPage([100, 100]);
  return Buffer.from(await doc.save()).toString('base64');
};

const workerUrl = () => {
  const dist = join(dirname(binary), '../page-dist/assets');
  return `/assets/${readdirSync(dist).find((f) => f.startsWith('pdf.worker'))}`;
};

async function waitForStart(app) {
  // pdf.js loads once the start page has painted; the reference viewer is built on it.
  await app.session.waitFor(`return !!document.querySelector('[data-start-page]') && !!globalThis.pdfjsLib`, 20000);
  await app.session.execute(PAINT_PROBE);
}

// Ours: the file handed over as a second launch hands it, as a file manager would; fit width, so that the
// scroll is not snapped page by page.
const ours = {
  name: 'Korvenast',
  pageSelector: '.pdf-page',
  viewSelector: '[data-document-view]',
  async open(app, file) {
    // The watch is in place before the second launch starts.
    await app.session.execute(`window.__opening = new Promise((done) => {
      new MutationObserver((_, observer) => {
        if (!document.querySelector('[role=tab]')) return;
        observer.disconnect();
        const opened = performance.now();
        const phases = {};
        const watch = () => {
          const canvas = document.querySelector('.pdf-page[data-page-number="1"] canvas');
          if (canvas && !phases.mounted) phases.mounted = performance.now() - opened;
          if (canvas?.width > 0 && !phases.drawing) phases.drawing = performance.now() - opened;
          if (!phases.drawing) requestAnimationFrame(watch);
        };
        watch();
        window.__firstPaint('.pdf-page[data-page-number="1"]').then((t) => done({ ms: t - opened, ...phases }));
      }).observe(document.body, { childList: true, subtree: true });
    });`);
    // The same event a second launch hands over, sent from the page itself: a second process starting up would
    // take the machine's time during the measurement, which the reference does not pay.
    await app.session.executeAsync(
      `const [file, done] = arguments;
       fetch('ipc://localhost/' + encodeURIComponent('plugin:event|emit'), { method: 'POST',
         headers: { 'Content-Type': 'application/json' },
         body: JSON.stringify({ event: 'single-instance-open', payload: { args: ['korvenast', file], cwd: '/' } }) })
         .then(() => done(true));`,
      file,
    );
    const painted = app.session.executeAsync(`window.__opening.then(arguments[0])`);
    const { ms, mounted, drawing } = await painted;
    if (process.env.PHASES) console.log(`  shown after ${mounted.toFixed(0)} ms, drawing from ${drawing.toFixed(0)} ms`);
    await app.session.execute(`const s = document.querySelector('select[aria-label="Zoom level"]');
      s.value = 'fitWidth'; s.dispatchEvent(new Event('change', { bubbles: true }));`);
    return ms;
  },
};

// The reference viewer: pdf_viewer.mjs on the page's own pdf.js and worker, in place of our page.
const viewerSource = readFileSync(join(pdfjsDir, 'legacy/web/pdf_viewer.mjs'), 'utf8').replace(/^export \{[^}]*\};?\s*$/m, '');
const viewerCss = readFileSync(join(pdfjsDir, 'legacy/web/pdf_viewer.css'), 'utf8');
const reference = {
  name: 'pdf.js PDFViewer',
  pageSelector: '#viewer .page',
  viewSelector: '#viewerContainer',
  async open(app, file) {
    await app.session.execute(viewerSource);
    return app.session.executeAsync(
      `const [css, file, workerUrl, done] = arguments;
       const style = document.createElement('style'); style.textContent = css; document.head.append(style);
       document.getElementById('root').style.display = 'none';
       const container = document.createElement('div');
       container.id = 'viewerContainer';
       container.style.cssText = 'position:absolute;inset:0;overflow:auto';
       container.innerHTML = '<div id="viewer" class="pdfViewer"></div>';
       document.body.append(container);
       const opened = performance.now();
       const reply = await fetch('ipc://localhost/read_file_bytes', { method: 'POST',
         headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ path: file }) });
       const data = new Uint8Array(await reply.arrayBuffer());
       const { EventBus, PDFLinkService, PDFViewer } = pdfjsViewer;
       const eventBus = new EventBus();
       const linkService = new PDFLinkService({ eventBus });
       const viewer = new PDFViewer({ container, viewer: container.firstChild, eventBus, linkService,
                                      annotationMode: pdfjsLib.AnnotationMode.ENABLE_FORMS });
       linkService.setViewer(viewer);
       eventBus.on('pagesinit', () => { viewer.currentScaleValue = 'page-width'; });
       const worker = pdfjsLib.PDFWorker.create({ port: new Worker(workerUrl, { type: 'module' }) });
       const pdf = await pdfjsLib.getDocument({ data, worker, isEvalSupported: false, wasmUrl: '/pdfjs/' }).promise;
       viewer.setDocument(pdf);
       linkService.setDocument(pdf);
       window.__firstPaint('#viewer .page[data-page-number="1"]').then((t) => done(t - opened));`,
      viewerCss,
      file,
      workerUrl(),
    );
  },
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;

async function measure(viewer, file, { countRenders = false } = {}) {
  const app = await RunningApp.start();
  try {
    await waitForStart(app);
    const idle = webProcessRss(app.driver.pid);
    if (countRenders) {
      await app.session.execute(`window.__pageSelector = ${JSON.stringify(viewer.pageSelector)};
        window.__thumbnailsDetached = ${viewer === ours}`);
      await app.session.executeAsync(RENDER_COUNTER, await tinyPdf(), workerUrl());
    }
    const firstPaint = await viewer.open(app, file);
    await new Promise((r) => setTimeout(r, 1500)); // let the first screen and the page sizes settle
    const scroll = await app.session.executeAsync(SCROLL_FRAMES, viewer.viewSelector, SCROLL_MS, FRAME_MS, 1000);
    const rss = webProcessRss(app.driver.pid);
    const renders = countRenders ? await app.session.execute('return window.__renders') : null;
    return { firstPaint, ...scroll, rss, idle, renders };
  } finally {
    await app.stop();
  }
}

const files = makeProfile();
const set200 = join(files.home, 'drawing-set-200.pdf');
const set500 = join(files.home, 'drawing-set-500.pdf');
writeFileSync(set200, await drawingSet(200));
writeFileSync(set500, await drawingSet(500));

console.log(`200-page ARCH D drawing set, ${RUNS} runs each (medians), scroll end to end in ${SCROLL_MS / 1000} s:`);
const rows = [];
for (const viewer of [ours, reference]) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await measure(viewer, set200));
  rows.push([
    viewer.name,
    `${median(runs.map((r) => r.firstPaint)).toFixed(0)} ms`,
    `${median(runs.map((r) => r.dropped))} of ${median(runs.map((r) => r.frames + r.dropped))}`,
    `${median(runs.map((r) => r.longest)).toFixed(0)} ms`,
    mib(median(runs.map((r) => r.rss))),
    mib(median(runs.map((r) => r.rss - r.idle))),
  ]);
}
const header = ['viewer', 'first page painted', 'frames dropped', 'longest frame', 'web process after', 'growth'];
const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
for (const row of [header, ...rows]) console.log(row.map((cell, i) => cell.padEnd(widths[i])).join('  '));

console.log('\n500-page set, scrolled end to end: pdf.js page renders, and those more than 3 pages from the view:');
for (const viewer of [ours, reference]) {
  const { renders } = await measure(viewer, set500, { countRenders: true });
  const pages = renders.filter((r) => r.inView);
  const thumbnails = renders.filter((r) => !r.inView);
  const far = (list) => list.filter((r) => r.distance > 3).length;
  console.log(
    `${viewer.name.padEnd(widths[0])}  ${pages.length} renders, ${far(pages)} off-screen` +
      (thumbnails.length ? `; and ${thumbnails.length} thumbnails, ${far(thumbnails)} of them more than 3 pages away` : ''),
  );
}
rmSync(files.root, { recursive: true, force: true });
