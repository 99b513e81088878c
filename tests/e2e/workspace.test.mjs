import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { userOf, xdotool } from './lib/ui.mjs';

const PAGE = `document.querySelector('.pdf-page')`;
const pageWidthIs = (width) => `return Math.abs(${PAGE}.getBoundingClientRect().width - ${width}) < 1`;

describe('the workspace with blank documents', () => {
  let app;
  let user;
  const tabs = () =>
    user.state(`return [...document.querySelectorAll('[role=tab]')].map((t) => ({id: t.dataset.tabId, active: t.getAttribute('aria-selected') === 'true'}))`);

  before(async () => {
    app = await RunningApp.start();
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  it('starts on the start page and opens blank documents into tabs', async () => {
    await user.waitFor(`return !!document.querySelector('[data-start-page]')`);
    await user.shot('start-page-dark');
    await user.click('button[title="New blank PDF (Ctrl+N)"]');
    await user.waitFor(`return ${PAGE}?.querySelector('canvas').width > 0 && !!${PAGE}.querySelector('.textLayer')`);
    await user.click('button[title="New blank PDF (Ctrl+N)"]');
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 2 && ${PAGE}?.querySelector('canvas').width > 0`);
    assert.deepEqual((await tabs()).map((t) => t.active), [false, true]);
    assert.equal(await user.state(`return document.querySelector('input[aria-label="Page number"]').value`), '1');
  });

  it('switches, reorders by dragging and splits', async () => {
    const [first, second] = (await tabs()).map((t) => t.id);
    const firstTab = await user.centre(`[data-tab-id="${first}"]`);
    await user.mouse(['mousemove', firstTab.x - 20, firstTab.y], ['click', '1']);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.dataset.tabId === '${first}'`);
    assert.deepEqual((await tabs()).map((t) => t.active), [true, false]);
    // X sends Shift+Tab as ISO_Left_Tab, which the web view cannot name: the tab keys go by the key's place.
    const view = await user.centre('[data-document-view]');
    await user.mouse(['mousemove', view.x, view.y], ['click', '1'], ['key', 'ctrl+Tab']);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.dataset.tabId === '${second}'`);
    await user.mouse(['key', 'ctrl+shift+Tab']);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.dataset.tabId === '${first}'`);

    const from = await user.centre(`[data-tab-id="${second}"]`);
    await user.mouse(['mousemove', from.x, from.y], ['mousedown', '1'], ['mousemove', from.x - 20, from.y],
      ['mousemove', firstTab.left + 4, from.y], ['mouseup', '1']);
    assert.deepEqual((await tabs()).map((t) => t.id), [second, first]);

    await user.click('button[aria-label="Split"]');
    await user.waitFor(`return document.querySelectorAll('[data-pane-tab] .pdf-page canvas').length === 2`);
    await user.shot('split-dark');
    await user.click('button[aria-label="Split"]');
    assert.equal(await user.state(`return document.querySelectorAll('[data-pane-tab]').length`), 1);
  });

  it('zooms by mode, by preset, with Ctrl+wheel, by button and by keyboard', async () => {
    const zoom = (value) =>
      user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                  s.value = ${JSON.stringify(value)}; s.dispatchEvent(new Event('change', {bubbles: true}));`);
    const view = await user.centre('[data-document-view]');
    await zoom('fitWidth');
    await user.waitFor(pageWidthIs(`(document.querySelector('[data-document-view]').clientWidth - 48)`));
    await zoom('1');
    await user.waitFor(pageWidthIs(612));

    await user.mouse(['mousemove', view.x, view.y], ['keydown', 'ctrl'], ['click', '4'], ['keyup', 'ctrl']);
    await user.waitFor(pageWidthIs(612 * 1.1));
    assert.equal(await user.state(`return document.querySelector('select[aria-label="Zoom level"]').selectedOptions[0].textContent`), '110%');

    await user.click('button[aria-label="Zoom in"]');
    await user.waitFor(pageWidthIs(612 * 1.1 * 1.25));
    await user.mouse(['mousemove', view.x, view.y], ['click', '1'], ['key', 'ctrl+0']);
    await user.waitFor(`return document.querySelector('select[aria-label="Zoom level"]').value === 'fitPage'`);
    await user.waitFor(pageWidthIs(`(document.querySelector('[data-document-view]').clientHeight - 24) * 612 / 792`));
  });

  it('zooms with the magnifier and leaves it with Escape', async () => {
    const view = await user.centre('[data-document-view]');
    const before = await user.state(`return ${PAGE}.getBoundingClientRect().width`);
    await user.click('button[title^="Magnifier"]');
    assert.equal(await user.state(`return getComputedStyle(document.querySelector('[data-document-view]')).cursor`), 'zoom-in');
    await user.mouse(['mousemove', view.x, view.y], ['click', '1']);
    await user.waitFor(pageWidthIs(before * 1.4));
    await xdotool(['key', 'Escape']);
    await user.waitFor(`return document.querySelector('button[title^="Magnifier"]').getAttribute('aria-pressed') === 'false'`);
  });

  it('asks before closing a tab with changes and shows the start page after the last', async () => {
    const close = async () => {
      await user.click('[role=tab][aria-selected=true] button[title="Close tab (Ctrl+W)"]');
      await user.waitFor(`return document.querySelector('[role=dialog]')?.textContent.includes('Unsaved changes')`);
    };
    const discard = () => user.state(`[...document.querySelectorAll('[role=dialog] button')]
                                        .find((b) => b.textContent === 'Close without saving').click(); return true;`);
    await close();
    await xdotool(['key', 'Escape']);
    await user.waitFor(`return !document.querySelector('[role=dialog]') && document.querySelectorAll('[role=tab]').length === 2`);
    await close();
    await discard();
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 1`);
    await close();
    await discard();
    await user.waitFor(`return !!document.querySelector('[data-start-page]') && document.querySelectorAll('[role=tab]').length === 0`);
  });
});

describe('split view of two large drawing sets', () => {
  const profile = makeProfile();
  // ARCH D landscape sheets (36 × 24 in) from Ghostscript, with a title block at the bottom right.
  const sheet = (name) => {
    const path = join(profile.home, `${name}.pdf`);
    execFileSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=2592',
      '-dDEVICEHEIGHTPOINTS=1728', '-dFIXEDMEDIA', `-sOutputFile=${path}`, '-c',
      `/Helvetica findfont 60 scalefont setfont 72 1600 moveto (${name} FLOOR PLAN) show
       4 setlinewidth 2052 36 504 288 rectstroke 2100 200 moveto (${name}) show showpage`]);
    return path;
  };
  let app;
  let user;

  before(async () => {
    app = await RunningApp.start({ profile, args: [sheet('A-101'), sheet('S-201')] });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  it('shows each whole sheet at Fit page, title block included, however narrow the pane', async () => {
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 2
                        && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    await user.click('button[aria-label="Split"]');
    await user.waitFor(`return document.querySelectorAll('[data-pane-tab] .pdf-page canvas').length === 2`, 20000);
    const panes = () => user.state(`return [...document.querySelectorAll('[data-pane-tab]')].map((pane) => {
        const view = pane.querySelector('[data-document-view]');
        const page = pane.querySelector('.pdf-page').getBoundingClientRect();
        return { viewW: view.clientWidth, viewH: view.clientHeight, scrollW: view.scrollWidth, pageW: page.width,
                 pageH: page.height };
      })`);
    await user.waitFor(`return [...document.querySelectorAll('[data-pane-tab] [data-document-view]')]
                          .every((view) => view.scrollWidth <= view.clientWidth)`);
    const shown = await panes();
    assert.equal(shown.length, 2);
    for (const pane of shown) {
      // A pane this narrow is below the 25 % floor of zooming by hand: the fit still shows the sheet whole.
      assert.ok(pane.viewW < 2592 * 0.25 + 48, `pane ${pane.viewW} px wide`);
      assert.ok(pane.pageW <= pane.viewW && pane.pageH <= pane.viewH, JSON.stringify(pane));
      assert.ok(pane.pageW > pane.viewW - 60, `sheet ${pane.pageW} px in a pane of ${pane.viewW} px`);
    }
    await user.shot('split-fit-page-arch-d');
  });
});
