// Prints job-package figures for the real window under Xvfb: 10 PDFs of 30 pages and 120 phone photos (12 MP
// JPEGs with EXIF) gathered in the Package Builder, then built: the build time, the web process's peak memory,
// the longest frame the window went without while building, and the package's size against its parts; then the
// saved package reopened and rebuilt unchanged. Beside it, the same job done with native tools in the same run:
// the photos turned upright and scaled in parallel by ImageMagick, made into pages by img2pdf, and every part
// assembled by qpdf. PACKAGE_PDFS and PACKAGE_PHOTOS make the job smaller on a loaded machine.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/package.mjs
// Needs ImageMagick, img2pdf and qpdf for the native floor.

import { execFile } from 'node:child_process';
import { mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { activeTab, builderSteps, button, DIALOG } from '../tests/e2e/lib/packageBuilder.mjs';
import { makePdf } from '../tests/e2e/lib/pdfs.mjs';
import { choose, chooseEveryFile, pause, typeInto, userOf } from '../tests/e2e/lib/ui.mjs';
import { phonePhotos } from './phonePhotos.mjs';
import {
  compositingNote,
  FRAMES_SEEN,
  patientWait,
  USERS_COMPOSITING,
  watchFrames,
  webProcessRss,
} from './windowMeasures.mjs';

const run = promisify(execFile);
const PDFS = Number(process.env.PACKAGE_PDFS ?? 10);
const PAGES = 30;
const PHOTOS = Number(process.env.PACKAGE_PHOTOS ?? 120);
// The long side the package's photo pages show.
const PHOTO_LONG_SIDE = 2400;
const SCENES = 6;

async function documents(folder) {
  mkdirSync(folder, { recursive: true });
  let total = 0;
  for (let i = 0; i < PDFS; i++) {
    const bytes = await makePdf({ pages: PAGES, label: `Document ${i + 1} page` });
    writeFileSync(join(folder, `${String.fromCharCode(97 + i)}-doc.pdf`), bytes);
    total += bytes.length;
  }
  return total;
}

const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

// The web process's peak memory and the window's longest frame while `work` runs.
async function measured(app, work) {
  await app.session.execute(watchFrames('[data-build-status]'));
  let peak = webProcessRss(app.driver.pid);
  const start = performance.now();
  let peakAt = 0;
  const sampler = setInterval(() => {
    const rss = webProcessRss(app.driver.pid);
    if (rss > peak) [peak, peakAt] = [rss, (performance.now() - start) / 1000];
  }, 200);
  try {
    await work();
  } finally {
    clearInterval(sampler);
  }
  const seconds = (performance.now() - start) / 1000;
  console.log(`  peak memory at ${peakAt.toFixed(1)} s`);
  const { longest, long, held } = await app.session.execute(FRAMES_SEEN);
  console.log(`  page's thread held up at most ${held.toFixed(0)} ms (a 10 ms timer's lateness)`);
  // Where the long frames fell: the build's status line shown when each ended.
  const where = long.sort((a, b) => b.ms - a.ms).slice(0, 5)
    .map(({ ms, status }) => `${ms.toFixed(0)} ms at "${status}"`).join(', ');
  if (where) console.log(`  frames over 100 ms (${long.length}): ${where}`);
  // The program's own phase measures meanwhile (opening, parsing, writing), the longest first.
  const phases = await app.session.execute(`return performance.getEntriesByType('measure')
    .filter((m) => m.name.startsWith('korvenast ') && m.startTime >= window.__from)
    .sort((a, b) => b.duration - a.duration).slice(0, 5)
    .map((m) => m.name.slice(10) + ' ' + m.duration.toFixed(0) + ' ms').join(', ')`);
  if (phases) console.log(`  phases: ${phases}`);
  return { seconds, peak, longest };
}

// Waits for the build to end with its package shown; answers when each of its steps first showed.
async function built(app, tabName) {
  const start = performance.now();
  const steps = [];
  for (;;) {
    const state = await app.session
      .execute(`return { status: document.querySelector('[data-build-status]')?.textContent ?? '',
                         done: !document.querySelector('${DIALOG}') && (${activeTab} ?? '').endsWith(${JSON.stringify(tabName)})
                               && !!document.querySelector('.pdf-page canvas') }`)
      .catch(() => null);
    const step = state?.status.replace(/\d+ of \d+/, 'N of M').replace(/…$/, '');
    if (step && steps.at(-1)?.step !== step) steps.push({ step, at: (performance.now() - start) / 1000 });
    if (state?.done) return steps.map(({ step, at }) => `${step} at ${at.toFixed(1)} s`).join(', ');
    if (performance.now() - start > 900000) throw new Error('the build did not end');
    await pause(250);
  }
}

// The native tools' time for the same job, from the same files: each photo scaled by ImageMagick, as many at once
// as there are cores, made into a page by img2pdf (the JPEG embedded as it is), then every part assembled by qpdf.
async function nativeFloor(pdfFolder, photoFolder, outFolder) {
  mkdirSync(outFolder, { recursive: true });
  const start = performance.now();
  const photos = readdirSync(photoFolder).filter((name) => /\.jpe?g$/i.test(name)).sort();
  let next = 0;
  const pager = async () => {
    while (next < photos.length) {
      const name = photos[next++];
      const scaled = join(outFolder, name);
      await run('convert', [join(photoFolder, name), '-auto-orient', '-resize', `${PHOTO_LONG_SIDE}x${PHOTO_LONG_SIDE}>`,
        '-quality', '82', scaled]);
      await run('img2pdf', [scaled, '-o', `${scaled}.pdf`]);
    }
  };
  await Promise.all(Array.from({ length: availableParallelism() }, pager));
  const paged = (performance.now() - start) / 1000;
  const pdfs = readdirSync(pdfFolder).filter((name) => name.endsWith('.pdf')).sort().map((name) => join(pdfFolder, name));
  await run('qpdf', ['--empty', '--pages', ...pdfs, ...photos.map((name) => join(outFolder, `${name}.pdf`)), '--',
    join(outFolder, 'package.pdf')]);
  const seconds = (performance.now() - start) / 1000;
  return `native tools: ${seconds.toFixed(1)} s (photos scaled by ImageMagick and made into pages by img2pdf, ${availableParallelism()} at once, `
    + `${paged.toFixed(1)} s; qpdf assembling ${(seconds - paged).toFixed(1)} s)`;
}

const load = () => `load ${loadavg().map((n) => n.toFixed(2)).join(' ')}`;

const profile = makeProfile();
const pdfFolder = join(profile.home, 'Docs');
const photoFolder = join(profile.home, 'Photos');
console.log(`making ${PDFS} PDFs of ${PAGES} pages and ${PHOTOS} photos of 4000 × 3000…`);
const pdfBytes = await documents(pdfFolder);
const photoBytes = await phonePhotos(photoFolder, PHOTOS, SCENES);
console.log(`${await nativeFloor(pdfFolder, photoFolder, join(profile.home, 'Native'))}; ${load()}`);
const app = await RunningApp.start({ profile, env: USERS_COMPOSITING });
console.log(compositingNote());
try {
  const user = await userOf(app);
  const { openBuilder, setSelect, saveActiveAs } = builderSteps(user);
  const idleRss = webProcessRss(app.driver.pid);
  await openBuilder();
  await setSelect(`${DIALOG} select`, 'closeout');
  await user.state(`${button('Add PDFs')}.click(); document.activeElement.blur()`);
  await chooseEveryFile('Add PDFs', pdfFolder);
  await patientWait(app, `return document.querySelectorAll('[data-document-row]').length === ${PDFS}`);
  await user.state(`${button('Add photos')}.click(); document.activeElement.blur()`);
  await chooseEveryFile('Add photos', photoFolder);
  const previews = await measured(app, () =>
    patientWait(app, `const cards = [...document.querySelectorAll('[data-photo-card]')];
                      return cards.length === ${PHOTOS} && cards.every((c) => c.querySelector('img'))`));
  console.log(`previews of ${PHOTOS} photos: ${previews.seconds.toFixed(1)} s, web process ${mib(idleRss)} idle, peak ${mib(previews.peak)}, longest frame ${previews.longest.toFixed(0)} ms`);

  let steps = '';
  const first = await measured(app, async () => {
    await user.state(`${button('Build package')}.click()`);
    steps = await built(app, 'Closeout Packet.pdf');
  });
  console.log(`  steps: ${steps}`);
  const saved = join(profile.home, 'package.pdf');
  await saveActiveAs(saved);
  const size = statSync(saved).size;
  const { stdout: info } = await run('pdfinfo', [saved]);
  console.log(`build (${PDFS} PDFs, ${PDFS * PAGES} pages, ${PHOTOS} photos, two-up): ${first.seconds.toFixed(1)} s, peak web process ${mib(first.peak)}, longest frame ${first.longest.toFixed(0)} ms`);
  console.log(`package: ${/Pages:\s+(\d+)/.exec(info)[1]} pages, ${mib(size)}; parts ${mib(pdfBytes + photoBytes)} (PDFs ${mib(pdfBytes)}, photos ${mib(photoBytes)}): ${((size / (pdfBytes + photoBytes)) * 100).toFixed(1)} %`);

  // The dialog keeps what it held until the reopened package's own list is read back: a name typed here shows
  // when that has happened, so that the rebuild is of the reopened package, in its tab.
  const jobName = `${DIALOG} input[aria-label="Job / packet name"]`;
  await user.mouse(['key', 'ctrl+w']);
  await openBuilder();
  const builtName = await user.state(`return document.querySelector('${jobName}').value`);
  await typeInto(user, jobName, 'Not the package');
  await user.state(`document.querySelector('${DIALOG} [aria-label="Close"]').click()`);
  await pause(1000);
  await user.mouse(['key', 'ctrl+o']);
  await choose('Open PDF', saved);
  await patientWait(app, `return ${activeTab} === 'package.pdf' && !!document.querySelector('.pdf-page canvas')`);
  // The restore and the build are timed apart, the build from its click as the first build is; the peak and the
  // longest frame are of the two together.
  let restored = 0;
  const again = await measured(app, async () => {
    const start = performance.now();
    await openBuilder();
    await patientWait(app, `return document.querySelector('${jobName}').value === ${JSON.stringify(builtName)}
                            && document.querySelectorAll('[data-photo-card] img').length === ${PHOTOS}`);
    restored = (performance.now() - start) / 1000;
    await user.state(`${button('Build package')}.click()`);
    steps = await built(app, 'Closeout Packet.pdf');
  });
  console.log(`  steps: ${steps}`);
  console.log(`reopened and rebuilt unchanged: restore and previews ${restored.toFixed(1)} s, build ${(again.seconds - restored).toFixed(1)} s, peak web process ${mib(again.peak)}, longest frame ${again.longest.toFixed(0)} ms`);
  console.log(`${await nativeFloor(pdfFolder, photoFolder, join(profile.home, 'Native again'))}; ${load()}`);
} finally {
  await app.stop();
}
