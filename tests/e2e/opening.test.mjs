import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { makeProfile, RunningApp, binary } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { answer, pause, userOf } from './lib/ui.mjs';

const xdotool = promisify(execFile).bind(null, 'xdotool');
const tabNames = `return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent.trim())`;
const activeShows = (text) =>
  `return document.querySelector('[data-pane-tab] .pdf-page canvas')?.width > 0
          && document.querySelector('[data-pane-tab] .pdf-page .textLayer')?.textContent.includes(${JSON.stringify(text)})`;

// Drags the files from a drag source window onto the middle of the window by hand. The source hands the paths over
// after the release, so it stays until `seen` has found what the page made of them.
async function dropFiles(files, seen) {
  const source = spawn(join(dirname(binary), '../tests/drag_files'), files, { stdio: 'ignore' });
  try {
    await xdotool(['search', '--sync', '--onlyvisible', '--name', '^drag-files$']);
    await pause(300);
    await xdotool(['mousemove', '1330', '830']);
    await xdotool(['mousedown', '1']);
    for (let i = 1; i <= 12; i++) {
      await xdotool(['mousemove', String(Math.round(1330 - (630 * i) / 12)), String(Math.round(830 - (380 * i) / 12))]);
      await pause(30);
    }
    await xdotool(['mouseup', '1']);
    await seen();
  } finally {
    source.kill();
  }
}

describe('opening documents', () => {
  let app;
  let user;
  let folder;

  before(async () => {
    app = await RunningApp.start();
    user = await userOf(app);
    folder = join(app.profile.home, 'Job 114');
    mkdirSync(folder, { recursive: true });
  });
  after(async () => {
    await app?.stop();
  });

  it('starts blank documents from the start page and with Ctrl+N', async () => {
    await user.waitFor(`return !!document.querySelector('[data-start-page]')`, 20000);
    await user.click('[data-start-page] button[title^="Start from an empty page"]');
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 1
                        && document.querySelector('[data-pane-tab] .pdf-page canvas')?.width > 0`, 20000);
    await user.mouse(['key', 'ctrl+n']);
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 2`, 20000);
    assert.deepEqual(await user.state(tabNames), ['Untitled.pdf', 'Untitled.pdf']);
    // A blank page is US Letter: 612 × 792 points.
    const ratio = await user.state(`const b = document.querySelector('.pdf-page').getBoundingClientRect(); return b.width / b.height;`);
    assert.ok(Math.abs(ratio - 612 / 792) < 0.01, `page ratio ${ratio}`);
  });

  it('opens a dropped PDF, and a dropped corrupt file only says why', async () => {
    const good = join(folder, 'S-201 Framing.pdf');
    const broken = join(folder, 'Broken.pdf');
    writeFileSync(good, await makePdf({ pages: 3, label: 'Framing' }));
    writeFileSync(broken, '%PDF-1.7\nthis is not a PDF\n');
    await dropFiles([good, broken], () =>
      user.waitFor(`return document.querySelector('[role=status]')?.textContent.startsWith('Could not open Broken.pdf: ')`, 20000));
    const toast = await user.state(`return document.querySelector('[role=status]').textContent`);
    assert.ok(toast.length > 'Could not open Broken.pdf: '.length, toast);
    await user.waitFor(activeShows('Framing 1'), 20000);
    assert.deepEqual(await user.state(tabNames), ['Untitled.pdf', 'Untitled.pdf', 'S-201 Framing.pdf']);
    assert.equal(await user.state(`return document.querySelector('[role=tab][aria-selected=true]').title`), good);
    await user.shot('dropped-and-refused-dark');
  });
});

describe('a file whose name holds "?", "#", "%", spaces and non-ASCII letters', () => {
  const name = 'Q? #2 100% Überprüfung.pdf';
  let app;
  let user;
  let file;

  before(async () => {
    const profile = makeProfile();
    const folder = join(profile.home, 'Job 114');
    mkdirSync(folder, { recursive: true });
    file = join(folder, name);
    writeFileSync(file, await makePdf({ pages: 1, label: 'Odd name' }));
    // Given on the command line as a shell passes it, relative to the folder it runs in.
    app = await RunningApp.start({ profile, args: [name], cwd: folder });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  const opened = () =>
    user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes(${JSON.stringify(name)})
                  && ${activeShows('Odd name 1').replace('return ', '')}`, 20000);
  const closeTab = async () => {
    await user.click('[role=tab][aria-selected=true] button[title="Close tab (Ctrl+W)"]');
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 0`);
  };

  it('opens from the command line, the recent list, the open dialog and a drop', async () => {
    await opened();
    await closeTab();

    await user.click(`[data-recent-files] button[title=${JSON.stringify(file)}]`);
    await opened();
    await closeTab();

    // The chooser's location field reads a typed "?" as a wildcard: the folder is typed, the file picked from its list.
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await answer('Open PDF', 'ctrl+l', { type: `${dirname(file)}/` }, 'Return');
    await pause(500);
    await answer('Open PDF', 'Tab', 'Home', 'Return');
    await opened();
    await closeTab();

    await dropFiles([file], opened);
    assert.equal(await user.state(`return document.querySelector('[role=tab][aria-selected=true]').title`), file);
  });
});
