import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { dropFiles, userOf } from './lib/ui.mjs';

const tabNames = `return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent.trim())`;
const activeShows = (text) =>
  `return document.querySelector('[data-pane-tab] .pdf-page canvas')?.width > 0
          && document.querySelector('[data-pane-tab] .pdf-page .textLayer')?.textContent.includes(${JSON.stringify(text)})`;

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
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 2
                        && !!document.querySelector('[data-pane-tab] .pdf-page')`, 20000);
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

  it('shows a new tab\'s tools no later than its pages, and its name as loading until the pages come', async () => {
    const plan = join(folder, 'A-101 Plan.pdf');
    writeFileSync(plan, await makePdf({ pages: 2, label: 'Plan' }));
    const before = await user.state(`return document.querySelector('[data-pane-tab]').dataset.paneTab`);
    // Every state the window passes through, as the user would see it between two frames.
    await user.state(`const seen = window.__openSeen = [];
      window.__openWatch = new MutationObserver(() => {
        const pane = document.querySelector('[data-pane-tab]');
        const state = {
          tab: pane?.dataset.paneTab ?? null,
          pages: !!pane?.querySelector('.pdf-page'),
          tools: !!document.querySelector('.markup-panel [data-tool]'),
          loading: !!document.querySelector('main')?.textContent.includes('Loading A-101 Plan.pdf…'),
          busy: !!document.querySelector('[role=tab][aria-busy=true] svg'),
        };
        if (JSON.stringify(state) !== JSON.stringify(seen.at(-1))) seen.push(state);
      });
      window.__openWatch.observe(document.body, { subtree: true, childList: true, characterData: true });`);
    await dropFiles([plan], () => user.waitFor(activeShows('Plan 1'), 20000));
    const seen = await user.state(`window.__openWatch.disconnect(); return window.__openSeen`);
    const firstPages = seen.find((state) => state.tab !== null && state.tab !== before && state.pages);
    assert.ok(firstPages, JSON.stringify(seen));
    assert.equal(firstPages.tools, true, JSON.stringify(seen));
    // Between the old tab's pages and the new one's, the area says what is loading, never the start page, and
    // the new tab turns its spinner.
    const between = seen.slice(0, seen.indexOf(firstPages)).filter((state) => state.tab === null);
    assert.ok(between.length > 0 && between.every((state) => state.loading), JSON.stringify(seen));
    assert.ok(between.some((state) => state.busy), JSON.stringify(seen));
  });
});
