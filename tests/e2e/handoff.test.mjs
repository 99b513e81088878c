import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { choose, typeInto, userOf, xdotool } from './lib/ui.mjs';

const run = promisify(execFile);
const PASSWORD = 'Site-Lock-7';

const TABS = `[...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)`;
const SLOW = 40000;
const PAGE_FIELD = `document.querySelector('input[aria-label="Page number"]')`;

describe('moving tabs between windows', () => {
  const profile = makeProfile();
  const plans = join(profile.home, 'Plans.pdf');
  const notes = join(profile.home, 'Notes.pdf');
  const locked = join(profile.home, 'Locked.pdf');
  const jobs = join(profile.runtimeDir, 'korvenast-jobs');
  let app;
  let user;
  let main;

  // The WebDriver session follows one window at a time.
  const inWindow = async (label) => {
    for (const handle of await app.session.call('GET', '/window/handles')) {
      await app.session.call('POST', '/window', { handle });
      if ((await app.session.execute('return window.__KORVENAST_LABEL__')) === label) return;
    }
    throw new Error(`no window ${label}`);
  };
  const labels = async () => (await app.invoke('plugin:window|get_all_windows')).value.sort();
  const waitForWindows = async (count) => {
    const end = Date.now() + 15000;
    while ((await labels()).length !== count) {
      if (Date.now() > end) throw new Error(`expected ${count} windows, have ${await labels()}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  // Presses on the tab, drags it down out of the strip and lets go at (x, y) of the main window.
  const tearOff = async (name, x, y, shot) => {
    const tab = await user.centre(`[role=tab][title$="${name}"]`);
    await user.mouse(['mousemove', tab.x, tab.y], ['mousedown', '1'], ['mousemove', tab.x, tab.y + 20],
      ['mousemove', tab.x, tab.y + 80], ['mousemove', x, y]);
    await user.waitFor(`return !!document.querySelector('[data-tear-off-ghost]')`);
    if (shot) await user.shot(shot);
    await user.mouse(['mouseup', '1']);
  };

  before(async () => {
    writeFileSync(plans, await makePdf({ pages: 8, label: 'Plan' }));
    writeFileSync(notes, await makePdf({ pages: 2, label: 'Note' }));
    const open = join(profile.home, 'open.pdf');
    writeFileSync(open, await makePdf({ pages: 2, label: 'Locked' }));
    await run('qpdf', ['--encrypt', PASSWORD, `${PASSWORD}-owner`, '256', '--', open, locked]);
    rmSync(open);
    app = await RunningApp.start({ profile, args: [plans, notes] });
    user = await userOf(app);
    await user.waitFor(`return ${TABS}.length === 2 && !document.querySelector('[role=tab][aria-busy=true]')`, 20000);
    [main] = await labels();
  });
  after(async () => {
    await app?.stop();
  });

  it('tears an unsaved document off into a new window with its name and unsaved mark', async () => {
    await user.click('button[title="New blank PDF (Ctrl+N)"]');
    await user.waitFor(`return ${TABS}.includes('Untitled.pdf') && document.querySelector('.pdf-page canvas')?.width > 0`);
    await tearOff('Untitled.pdf', 500, 400, 'tear-off-ghost-dark');
    await waitForWindows(2);
    // A new window's page starts from scratch: on a busy machine that takes seconds.
    await user.waitFor(`return !${TABS}.includes('Untitled.pdf')`, SLOW);
    assert.deepEqual(await user.state(`return ${TABS}`), ['Plans.pdf', 'Notes.pdf']);

    const doc = (await labels()).find((label) => label !== main);
    await inWindow(doc);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent === 'Untitled.pdf'
                        && !!document.querySelector('[role=tab] [title="Unsaved changes"]')
                        && document.querySelector('.pdf-page canvas')?.width > 0`, SLOW);
    assert.equal(await user.state(`return document.querySelector('[role=tab]').title`), 'Untitled.pdf');
    assert.equal((await app.invoke('plugin:window|title', { label: doc })).value, 'Untitled.pdf');
    // The staged copy is gone once the new window shows the document.
    assert.deepEqual(existsSync(jobs) ? readdirSync(jobs) : [], []);
    await app.session.afterPaint();
    writeFileSync('tests/e2e/artifacts/handoff-new-window-dark.png', await app.session.screenshot());
    await inWindow(main);
  });

  it('drops a saved document on the other window', async () => {
    const tab = await user.centre(`[role=tab][title="${plans}"]`);
    await user.mouse(['mousemove', tab.x, tab.y], ['click', '1']);
    await user.waitFor(`return ${PAGE_FIELD}?.nextElementSibling.textContent === 'of 8'`);
    // The other window covers this one's status bar: the view is scrolled to page 4 as a wheel would.
    const scrollToPage4 = `const view = document.querySelector('[data-document-view]');
      const page = view.querySelector('[data-page-number="4"]');
      if (page) view.scrollTop = page.offsetTop - 8; else view.scrollTop += view.clientHeight;
      return ${PAGE_FIELD}.value === '4';`;
    await user.waitFor(scrollToPage4);    // The document window was placed at the earlier drop point, below the strip of this one.
    await tearOff('Plans.pdf', 700, 600);
    await user.waitFor(`return !${TABS}.includes('Plans.pdf')`, SLOW);
    assert.equal((await labels()).length, 2, 'no further window');

    await inWindow((await labels()).find((label) => label !== main));
    await user.waitFor(`return ${TABS}.join() === 'Untitled.pdf,Plans.pdf'
                        && document.querySelector('[role=tab][aria-selected=true]').title === ${JSON.stringify(plans)}
                        && ${PAGE_FIELD}?.nextElementSibling.textContent === 'of 8'`, SLOW);
  });

  it('shows it there at the page it showed here', async () => {
    try {
      await user.waitFor(`return ${PAGE_FIELD}.value === '4'`);
    } finally {
      await inWindow(main);
    }
  });

  it('keeps a tab that the other window cannot open, and says so', async () => {
    rmSync(notes);
    await user.click('button[title="Light mode"]');
    await tearOff('Notes.pdf', 700, 600, 'tear-off-ghost-light');
    await user.waitFor(`return document.body.textContent.includes('Could not move Notes.pdf — it stays in this window.')`, SLOW);
    assert.deepEqual(await user.state(`return ${TABS}`), ['Notes.pdf']);
    await user.shot('handoff-kept-light');
  });

  it('tears a password-protected document off into a new window that shows it without asking again', async () => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', locked);
    await user.waitFor(`return document.querySelector('[role=dialog]')?.textContent.includes('is password-protected.')`, SLOW);
    await typeInto(user, '[role=dialog] input', PASSWORD);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return ${TABS}.includes('Locked.pdf') && document.querySelector('.pdf-page canvas')?.width > 0`, SLOW);

    const before = new Set(await labels());
    // Left of the other document window, so the tab gets a window of its own.
    await tearOff('Locked.pdf', 200, 300);
    await waitForWindows(before.size + 1);
    await user.waitFor(`return !${TABS}.includes('Locked.pdf')`, SLOW);
    await inWindow((await labels()).find((label) => !before.has(label)));
    try {
      await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent === 'Locked.pdf'
                          && document.querySelector('.pdf-page .textLayer')?.textContent.includes('Locked 1')`, SLOW);
      assert.equal(await user.state(`return document.querySelector('[role=dialog]')?.textContent ?? ''`), '');
    } finally {
      await inWindow(main);
    }
  });
});
