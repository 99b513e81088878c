// Prints how fast typed keys show in the real window under Xvfb: per key, the time from the key's event to the
// frame after the field took it, for fields of the JSA Builder beside the document's Find box. Keys come from
// xdotool as a user's would, one every KEY_GAP_MS.
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/dialogTyping.mjs
// TEXT (what is typed into each field) and KEY_GAP_MS (60) change the load.

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { builderSteps, DIALOG } from '../tests/e2e/lib/packageBuilder.mjs';
import { makePdf } from '../tests/e2e/lib/pdfs.mjs';
import { pause, userOf } from '../tests/e2e/lib/ui.mjs';
import { percentile } from './windowMeasures.mjs';

const TEXT = process.env.TEXT ?? 'Replace rooftop unit and reseal curb flashing on the north side';
const KEY_GAP_MS = Number(process.env.KEY_GAP_MS ?? 60);

// Each key's event time to the frame after its input event: requestAnimationFrame runs before that frame paints,
// the task after it once the frame is out.
const WATCH = `window.__keys = [];
  const field = document.querySelector(arguments[0]);
  let pressed = [];
  field.addEventListener('keydown', (event) => pressed.push(event.timeStamp), true);
  field.addEventListener('input', () => {
    const stamp = pressed.shift();
    if (stamp === undefined) return;
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - stamp), 0));
  });
  field.focus();
  field.select?.();`;

async function typeTimed(app, user, css) {
  await app.session.execute(WATCH, [css]);
  await user.mouse(['type', '--delay', String(KEY_GAP_MS), TEXT]);
  await user.waitFor(`return window.__keys.length >= ${TEXT.length}`, 60000);
  await pause(300);
  return app.session.execute('return window.__keys');
}

const line = (name, keys) =>
  `${name}: ${keys.length} keys, median ${percentile(keys, 0.5).toFixed(0)} ms, ` +
  `95th percentile ${percentile(keys, 0.95).toFixed(0)} ms, longest ${Math.max(...keys).toFixed(0)} ms`;

const profile = makeProfile();
const file = join(profile.home, 'Estimate.pdf');
writeFileSync(file, await makePdf({ pages: 3, label: 'Estimate' }));
const app = await RunningApp.start({ profile, args: [file] });
try {
  const user = await userOf(app);
  await user.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0`, 60000);
  await pause(3000);
  console.log(`load: ${execFileSync('uptime').toString().trim()}`);

  await user.mouse(['key', 'ctrl+f']);
  await user.waitFor(`return !!document.querySelector('input[aria-label="Find in document"]')`);
  console.log(line('Find box', await typeTimed(app, user, 'input[aria-label="Find in document"]')));
  await user.mouse(['key', 'Escape']);

  const { openBuilder, setSelect } = builderSteps(user);
  await openBuilder();
  await setSelect(`${DIALOG} select`, 'jsa');
  await user.waitFor(`return !!document.querySelector('${DIALOG} input[aria-label="Project / site"]')`, 20000);
  await pause(1000);
  for (const [name, css] of [
    ['JSA Builder, Project / site', `${DIALOG} input[aria-label="Project / site"]`],
    ['JSA Builder, a hazard\'s Controls', `${DIALOG} [data-hazard-card] textarea[aria-label="Controls / mitigation"]`],
    ['JSA Builder, Scope of work', `${DIALOG} textarea[aria-label="Scope of work"]`],
  ]) {
    console.log(line(name, await typeTimed(app, user, css)));
  }
} finally {
  await app.stop();
}
