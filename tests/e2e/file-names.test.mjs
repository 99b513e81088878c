import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { dropFiles, userOf } from './lib/ui.mjs';

const activeShows = (text) =>
  `return document.querySelector('[data-pane-tab] .pdf-page canvas')?.width > 0
          && document.querySelector('[data-pane-tab] .pdf-page .textLayer')?.textContent.includes(${JSON.stringify(text)})`;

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

  it('opens from the command line, the recent list and a drop', async () => {
    await opened();
    await closeTab();

    await user.click(`[data-recent-files] button[title=${JSON.stringify(file)}]`);
    await opened();
    await closeTab();

    await dropFiles([file], opened);
    assert.equal(await user.state(`return document.querySelector('[role=tab][aria-selected=true]').title`), file);
  });
});
