// Prints the web process's memory in the real window under Xvfb while sets of drawing sheets are opened and all
// their tabs closed again, cycle after cycle: what closing a tab gives back. The sets come in as a second launch
// hands them over (as the file manager's "Open with" does), each tab is shown once, then every tab is closed with
// Ctrl+W; last, a burst of garbage makes the collector run. Beside the empty window it prints the window after one
// small document was opened and closed: the renderer and the viewer's code loaded, which stay.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/tabMemory.mjs
// SETS (files per cycle, 4), SHEETS (sheets per file, 300) and CYCLES (5) change the load.

import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { binary, makeProfile, profileEnv, RunningApp } from '../tests/e2e/lib/app.mjs';
import { makeDrawingSet, makePdf } from '../tests/e2e/lib/pdfs.mjs';
import { pause, userOf } from '../tests/e2e/lib/ui.mjs';
import { patientWait, webProcessRss } from './windowMeasures.mjs';

const SETS = Number(process.env.SETS ?? 4);
const SHEETS = Number(process.env.SHEETS ?? 300);
const CYCLES = Number(process.env.CYCLES ?? 5);
// Memory the engine frees lazily settles within a few seconds of the last tab closing.
const SETTLE_MS = 8000;

const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;
const tabCount = `document.querySelectorAll('[role=tab]').length`;
const shown = `document.querySelector('[data-pane-tab] .pdf-page canvas')?.width > 0
               && document.querySelectorAll('[data-thumbnail] canvas, [data-thumbnail] img').length > 0`;

const profile = makeProfile();
const bytes = await makeDrawingSet(Array.from({ length: SHEETS }, (_, i) => ({ number: `A-${100 + i}`, mentions: [`See A-${101 + i}`] })));
const files = Array.from({ length: SETS }, (_, i) => join(profile.home, `Drawing set ${i + 1}.pdf`));
for (const file of files) writeFileSync(file, bytes);
const small = join(profile.home, 'Note.pdf');
writeFileSync(small, await makePdf({ pages: 1, label: 'Note' }));

const app = await RunningApp.start({ profile });
try {
  const user = await userOf(app);
  await pause(SETTLE_MS);
  const empty = webProcessRss(app.driver.pid);
  await promisify(execFile)(binary, [small], { env: profileEnv(profile) });
  await patientWait(app, `return ${tabCount} === 1`);
  await patientWait(app, `return ${shown}`);
  await user.mouse(['key', 'ctrl+w']);
  await patientWait(app, `return ${tabCount} === 0`);
  await pause(SETTLE_MS);
  const warm = webProcessRss(app.driver.pid);
  console.log(`load: ${(await promisify(execFile)('uptime')).stdout.trim()}`);
  console.log(`${SETS} sets of ${SHEETS} sheets per cycle; empty window: ${mib(empty)}; ` +
    `after one small document opened and closed: ${mib(warm)} (${mib(warm - empty)} above)`);
  for (let cycle = 1; cycle <= CYCLES; cycle++) {
    await promisify(execFile)(binary, files, { env: profileEnv(profile) });
    await patientWait(app, `return ${tabCount} === ${SETS}`);
    for (let i = 0; i < SETS; i++) {
      await patientWait(app, `return ${shown}`);
      await pause(1000);
      if (i < SETS - 1) await user.mouse(['key', 'ctrl+Tab']);
    }
    const open = webProcessRss(app.driver.pid);
    for (let i = 0; i < SETS; i++) {
      await user.mouse(['key', 'ctrl+w']);
      await patientWait(app, `return ${tabCount} === ${SETS - 1 - i}`);
    }
    await pause(SETTLE_MS);
    const closed = webProcessRss(app.driver.pid);
    // The page cannot call the collector; a burst of short-lived objects makes it run, which tells memory
    // still held by what is closed from garbage that merely waits for it.
    await app.session.execute('let n = 0; for (let i = 0; i < 400; i++) n += new Array(200000).fill({ i }).length; return n;');
    await pause(SETTLE_MS);
    const collected = webProcessRss(app.driver.pid);
    console.log(`cycle ${cycle}: open ${mib(open)}, all closed ${mib(closed)} (${mib(closed - empty)} above the empty window), ` +
      `after a collection ${mib(collected)} (${mib(collected - empty)} above)`);
  }
} finally {
  await app.stop();
}
