// Prints photo-report figures for the real window under Xvfb with 200 phone photos (12 MP JPEGs with EXIF dates,
// places and orientations): the import through the dialog (several at a time) beside the same command called one
// after another, the web process's memory while the dialog lists the photos, and the report's build time and size
// against the photos'.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/photo-report.mjs

import { execFile } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { answer, chooseEveryFile, pause, userOf } from '../tests/e2e/lib/ui.mjs';
import { phonePhotos } from './phonePhotos.mjs';
import {
  busiestThreads,
  compositingNote,
  FRAMES_SEEN,
  patientWait,
  sampleThreads,
  USERS_COMPOSITING,
  watchFrames,
  webProcessRss,
} from './windowMeasures.mjs';

const run = promisify(execFile);
const PHOTOS = Number(process.env.REPORT_PHOTOS ?? 200);
const SCENES = 8;
const SERIAL_SAMPLE = Math.min(24, PHOTOS);

const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
const DIALOG = '[role=dialog]';
const button = (label) =>
  `[...document.querySelectorAll('${DIALOG} button')].find((b) => b.textContent.trim().startsWith(${JSON.stringify(label)}))`;
const rows = `document.querySelectorAll('[data-photo-row]').length`;
const idle = `!document.querySelector('[data-report-status]')`;

const profile = makeProfile();
const folder = join(profile.home, 'Phone photos');
console.log(`making ${PHOTOS} photos of 4000 × 3000 with EXIF…`);
const photosBytes = await phonePhotos(folder, PHOTOS, SCENES);
const app = await RunningApp.start({ profile, env: USERS_COMPOSITING });
console.log(compositingNote());
try {
  const user = await userOf(app);
  const idleRss = webProcessRss(app.driver.pid);

  // The same command one after another, through the page's channel, on a sample.
  const names = readdirSync(folder).sort();
  const serialStart = performance.now();
  for (let i = 0; i < SERIAL_SAMPLE; i++) {
    const reply = await app.invoke('import_photo', { jobId: 'job-bench-serial', path: join(folder, names[i]), index: i });
    if (!reply.ok) throw new Error(reply.error);
  }
  const serialRate = SERIAL_SAMPLE / ((performance.now() - serialStart) / 1000);
  await app.invoke('job_cleanup', { jobId: 'job-bench-serial' });

  await user.click('button[aria-label="Photos"]');
  await patientWait(app, `return !!document.querySelector('${DIALOG} input[placeholder="Report title"]')`);
  await user.state(`${button('Add photos')}.click(); document.activeElement.blur()`);
  await chooseEveryFile('Add photos', folder);
  const importStart = performance.now();
  await patientWait(app, `return ${rows} === ${PHOTOS} && ${idle}`);
  const importSeconds = (performance.now() - importStart) / 1000;
  console.log(`import, one after another (${SERIAL_SAMPLE} photos):  ${serialRate.toFixed(2)} photos/s`);
  console.log(`import through the dialog (${PHOTOS}, 4 at a time): ${(PHOTOS / importSeconds).toFixed(2)} photos/s (${importSeconds.toFixed(1)} s) on ${availableParallelism()} cores`);
  await user.shot('bench-photo-report-list');
  await pause(1500);
  const listedRss = webProcessRss(app.driver.pid);
  // Every thumbnail passes through view once.
  for (let top = 0; ; top += 300) {
    const more = await user.state(`const list = document.querySelector('[data-photo-list]'); list.scrollTop = ${top};
                                   return list.scrollTop + list.clientHeight < list.scrollHeight;`);
    await pause(60);
    if (!more) break;
  }
  await pause(1500);
  const scrolledRss = webProcessRss(app.driver.pid);
  console.log(`web process memory: idle ${mib(idleRss)}, ${PHOTOS} listed ${mib(listedRss)}, after scrolling every thumbnail through view ${mib(scrolledRss)}`);
  const jobFolder = join(profile.runtimeDir, 'korvenast-jobs', readdirSync(join(profile.runtimeDir, 'korvenast-jobs'))[0]);
  const importedBytes = readdirSync(jobFolder).reduce((sum, name) => sum + statSync(join(jobFolder, name)).size, 0);

  await user.state(watchFrames('[data-report-status]'));
  const stopSampling = sampleThreads(app.driver.pid);
  const buildStart = performance.now();
  await user.state(`${button('Build report')}.click()`);
  await patientWait(app, `return !document.querySelector('${DIALOG}') && !!document.querySelector('.pdf-page canvas')`);
  const buildSeconds = (performance.now() - buildStart) / 1000;
  const { longest, long, held } = await user.state(FRAMES_SEEN);
  const threads = stopSampling();
  console.log(`report build to the tab showing it: ${buildSeconds.toFixed(1)} s, longest frame ${longest.toFixed(0)} ms` +
    ` (${long.length} over 100 ms); the page's thread held up at most ${held.toFixed(0)} ms (a 10 ms timer's lateness)`);
  // Where the long frames fell: the dialog's status line shown when each ended (empty once the dialog closed), the
  // program's phases that ran into them and the threads that were busiest meanwhile.
  const phases = await user.state(`return performance.getEntriesByType('measure')
    .filter((m) => m.name.startsWith('korvenast ') && m.startTime + m.duration >= window.__from)
    .map((m) => ({ name: m.name.slice(10), start: performance.timeOrigin + m.startTime, duration: m.duration }))`);
  for (const { ms, at, status } of long.sort((a, b) => b.ms - a.ms).slice(0, 5)) {
    const during = phases.filter(({ start, duration }) => start < at && start + duration > at - ms)
      .map(({ name }) => name);
    console.log(`  ${ms.toFixed(0)} ms frame at "${status}"; phases: ${during.join(', ') || 'none'}; busiest threads: ` +
      busiestThreads(threads, at - ms, at).join(', '));
  }
  const report = join(profile.home, 'report.pdf');
  await user.mouse(['key', 'ctrl+shift+s']);
  await answer('Save As', 'ctrl+a', { type: report }, 'Return');
  await patientWait(app, `return document.querySelector('[role=status]')?.textContent === 'Saved report.pdf'`);
  const reportBytes = statSync(report).size;
  const { stdout: info } = await run('pdfinfo', [report]);

  console.log(`photos: ${PHOTOS} of 4000 × 3000, ${mib(photosBytes)} in all; copies after import ${mib(importedBytes)}`);
  console.log(`report: ${/Pages:\s+(\d+)/.exec(info)[1]} pages, ${mib(reportBytes)} (${((reportBytes / photosBytes) * 100).toFixed(1)} % of the photos, ${((reportBytes / importedBytes) * 100).toFixed(1)} % of the imported copies)`);
} finally {
  await app.stop();
}
