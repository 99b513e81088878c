import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { tabCount } from './lib/packageBuilder.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { answer, userOf, windowGone, windowId } from './lib/ui.mjs';

const tabNames = `return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent.trim())`;
const NOTICE = 'Window started again';

// The window's web process, killed as the system would kill it.
function killWebProcess(app) {
  const { web } = app.processes();
  assert.equal(web.length, 1, `web processes: ${web}`);
  process.kill(web[0], 'SIGKILL');
}

// The text of the native message box with this title, as a user reads it: its picture, read by OCR.
function messageText(windowIdOfBox) {
  const picture = execFileSync('import', ['-window', windowIdOfBox, '-resize', '300%', 'png:-']);
  // One thread: on a busy machine tesseract's thread pool waits on itself for half a minute.
  const env = { ...process.env, OMP_THREAD_LIMIT: '1' };
  return execFileSync('tesseract', ['-', '-', '--psm', '6'], { input: picture, encoding: 'utf8', env }).replace(/\s+/g, ' ');
}

// Waits until the page shows what `predicate` looks for, through a new driver session.
async function pageBack(app, user, predicate) {
  await app.reattach();
  await user.waitFor(predicate, 30000);
}

describe('a window whose web process dies', () => {
  let app;
  let user;
  let folder;
  let plan;
  let estimate;

  before(async () => {
    const profile = makeProfile();
    folder = join(profile.home, 'Job 52');
    mkdirSync(folder, { recursive: true });
    plan = join(folder, 'Site plan.pdf');
    estimate = join(folder, 'Estimate.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-o', plan, '-c',
      '/Helvetica findfont 24 scalefont setfont 72 700 moveto (Site plan sheet A1) show showpage']);
    writeFileSync(estimate, await makePdf({ pages: 2, label: 'Estimate' }));
    app = await RunningApp.start({ profile, args: [plan, estimate] });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  it('comes back with the files that were open, says unsaved changes are lost, and drops a write under way', async () => {
    await user.waitFor(`return ${tabCount} === 2 && document.querySelector('[data-pane-tab] .pdf-page canvas')?.width > 0`, 20000);
    await user.mouse(['key', 'ctrl+n']);
    await user.waitFor(`return ${tabCount} === 3`, 20000);

    // A large save in progress: its first chunk is in a temporary file beside the target.
    writeFileSync(join(folder, 'Report.pdf'), 'old report');
    const write = await app.invoke('write_file_begin', { path: join(folder, 'Report.pdf') });
    assert.ok(write.ok, JSON.stringify(write));
    assert.equal(readdirSync(folder).length, 4);

    killWebProcess(app);
    const box = await windowId(NOTICE);
    await pageBack(app, user, `return ${tabCount} === 2 && document.querySelector('[data-pane-tab] .pdf-page canvas')?.width > 0`);
    assert.deepEqual(await user.state(tabNames), ['Site plan.pdf', 'Estimate.pdf']);
    const text = messageText(box);
    assert.match(text, /This window stopped working \(its page stopped unexpectedly\) and has been started again/, text);
    assert.match(text, /The 2 documents that were open have been opened again from their files/, text);
    assert.match(text, /Changes that were not saved are lost/, text);
    await user.shot('page-recovered');
    await answer(NOTICE, 'Return');
    await windowGone(NOTICE);

    assert.deepEqual(readdirSync(folder).sort(), ['Estimate.pdf', 'Report.pdf', 'Site plan.pdf']);
    assert.equal(readFileSync(join(folder, 'Report.pdf'), 'utf8'), 'old report');
    assert.match((await app.invoke('write_file_finish', { write: write.value })).error, /no write .* is open/);
  });

  it('comes back empty when it dies again soon after, rather than opening the same files into the same end', async () => {
    killWebProcess(app);
    const box = await windowId(NOTICE);
    await pageBack(app, user, `return !!document.querySelector('[data-start-page]')`);
    assert.equal(await user.state(`return ${tabCount}`), 0);
    const text = messageText(box);
    assert.match(text, /stopped working again/, text);
    assert.match(text, /have not been opened again/, text);
    await answer(NOTICE, 'Return');
    await windowGone(NOTICE);
  });
});
