import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { answer, choose, userOf } from './lib/ui.mjs';

const run = promisify(execFile);
const DIALOG = `(document.querySelector('[role=dialog]')?.textContent ?? '')`;
const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const TAB_NAMES = `[...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)`;
const ACTIVE_DIRTY = `!!document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`;

// The stamp annotations a saved file carries.
async function stampCount(path) {
  const { stdout } = await run('qpdf', ['--qdf', '--object-streams=disable', path, '-'], { encoding: 'latin1', maxBuffer: 1 << 26 });
  return (stdout.match(/\/Subtype \/Stamp/g) ?? []).length;
}

async function setUp(profile, names) {
  const sketch = join(profile.home, 'sketch.png');
  await run('convert', ['-size', '400x300', 'xc:#16a34a', sketch]);
  const files = {};
  for (const name of names) {
    const path = join(profile.home, name);
    writeFileSync(path, await makePdf({ label: name }));
    files[name] = { path, bytes: readFileSync(path) };
  }
  return { sketch, files };
}

function userActions(app, user, sketch) {
  return {
    // Makes the active tab unsaved the way a user does: a picture put onto its page.
    async placePicture() {
      await user.click('button[title^="Insert image onto this page"]');
      await choose('Insert image', sketch);
      await user.waitFor(`return ${TOAST}.startsWith('Image placed') && ${ACTIVE_DIRTY}`);
    },
    async press(button) {
      const pressed = await user.state(`const b = [...document.querySelectorAll('[role=dialog] button')]
                                          .find((b) => b.textContent.trim() === ${JSON.stringify(button)});
                                        b?.click(); return !!b;`);
      assert.ok(pressed, `no ${button} button`);
    },
    // As the title bar's close button does: a request the page may decline.
    async closeWindow() {
      await user.state(`fetch('ipc://localhost/' + encodeURIComponent('plugin:window|close'), {method: 'POST',
                          headers: {'Content-Type': 'application/json'}, body: '{}'}); return true;`);
    },
    async waitForQuestion(text) {
      await user.waitFor(`return ${DIALOG}.includes('Unsaved changes') && ${DIALOG}.includes(${JSON.stringify(text)})`);
    },
  };
}

describe('closing a tab or the window with unsaved changes', () => {
  let app;
  let user;
  let act;
  let plan;
  before(async () => {
    const profile = makeProfile();
    const { sketch, files } = await setUp(profile, ['Plan.pdf']);
    plan = files['Plan.pdf'];
    app = await RunningApp.start({ profile, args: [plan.path] });
    user = await userOf(app);
    act = userActions(app, user, sketch);
    await user.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  it('asks before closing a dirty tab, and Cancel keeps it as it was', async () => {
    await act.placePicture();
    await user.mouse(['key', 'ctrl+w']);
    await act.waitForQuestion('This document has unsaved changes:');
    assert.match(await user.state(`return ${DIALOG}`), /Plan\.pdf/);
    await user.shot('unsaved-changes-dark');
    // A click beside the dialog answers nothing.
    await user.mouse(['mousemove', 20, 400], ['click', '1']);
    assert.match(await user.state(`return ${DIALOG}`), /Unsaved changes/);
    await act.press('Cancel');
    await user.waitFor(`return ${DIALOG} === ''`);
    assert.deepEqual(await user.state(`return ${TAB_NAMES}`), ['Plan.pdf']);
    assert.equal(await user.state(`return ${ACTIVE_DIRTY}`), true);
  });

  it('"Close without saving" closes the tab and leaves the file as it was', async () => {
    await user.mouse(['key', 'ctrl+w']);
    await act.waitForQuestion('Plan.pdf');
    await act.press('Close without saving');
    await user.waitFor(`return ${TAB_NAMES}.length === 0 && ${DIALOG} === ''`);
    assert.deepEqual(readFileSync(plan.path), plan.bytes);
  });

  it('"Save all & close" writes the change to the file and closes the tab', async () => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', plan.path);
    await user.waitFor(`return ${TAB_NAMES}.length === 1 && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    await act.placePicture();
    await user.mouse(['key', 'ctrl+d']);
    await user.mouse(['key', 'ctrl+w']);
    await act.waitForQuestion('Plan.pdf');
    await user.shot('unsaved-changes-light');
    await act.press('Save all & close');
    await user.waitFor(`return ${TAB_NAMES}.length === 0 && ${DIALOG} === ''`);
    assert.equal(await stampCount(plan.path), 1);
  });

  it('closing the window with a dirty tab asks; "Close without saving" closes it with nothing written', async () => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', plan.path);
    await user.waitFor(`return ${TAB_NAMES}.length === 1 && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    const saved = readFileSync(plan.path);
    await act.placePicture();
    await act.closeWindow();
    await act.waitForQuestion('This document has unsaved changes:');
    await act.press('Cancel');
    await user.waitFor(`return ${DIALOG} === ''`);
    assert.equal(await app.exitCode(500), null);
    await act.closeWindow();
    await act.waitForQuestion('Plan.pdf');
    await act.press('Close without saving').catch(() => {});
    assert.equal(await app.exitCode(15000), 0);
    assert.deepEqual(readFileSync(plan.path), saved);
  });
});

describe('closing the window after "Save all & close"', () => {
  let app;
  let user;
  let act;
  let files;
  before(async () => {
    const profile = makeProfile();
    let sketch;
    ({ sketch, files } = await setUp(profile, ['A-101.pdf', 'A-102.pdf']));
    app = await RunningApp.start({ profile, args: [files['A-101.pdf'].path, files['A-102.pdf'].path] });
    user = await userOf(app);
    act = userActions(app, user, sketch);
    await user.waitFor(`return ${TAB_NAMES}.length === 2 && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  it('lists every dirty document, saves them all and closes the window', async () => {
    for (const name of ['A-101.pdf', 'A-102.pdf']) {
      await user.state(`[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.includes('${name}'))
                          .dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, button: 0})); return true;`);
      await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('${name}')
                          && document.querySelector('.pdf-page canvas')?.width > 0`);
      await act.placePicture();
    }
    await act.closeWindow();
    await act.waitForQuestion('2 documents have unsaved changes:');
    assert.match(await user.state(`return ${DIALOG}`), /A-101\.pdf[\s\S]*A-102\.pdf/);
    await user.shot('unsaved-changes-window');
    await act.press('Save all & close').catch(() => {});
    assert.equal(await app.exitCode(20000), 0);
    for (const name of ['A-101.pdf', 'A-102.pdf']) assert.equal(await stampCount(files[name].path), 1, name);
  });
});
