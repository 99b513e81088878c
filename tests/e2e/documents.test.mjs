import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { choose, userOf } from './lib/ui.mjs';

const PAGE_FIELD = `document.querySelector('input[aria-label="Page number"]')`;
// The page the navigator shows once it has not changed for half a second.
const restingPage = (app) =>
  app.session.executeAsync(`const done = arguments[0]; let last = null; let since = 0;
    const t = setInterval(() => { const v = ${PAGE_FIELD}.value; if (v !== last) { last = v; since = 0; }
      else if ((since += 50) >= 500) { clearInterval(t); done(Number(v)); } }, 50);`);

describe('documents opened from files', () => {
  const profile = makeProfile();
  const plans = join(profile.home, 'A-101 Plans.pdf');
  const notes = join(profile.home, 'Notes.pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(plans, await makePdf({ pages: 6, label: 'A-102 Sheet', size: [1224, 792], links: [{ from: 1, to: 5 }] }));
    writeFileSync(notes, await makePdf({ pages: 2, label: 'Note' }));
    app = await RunningApp.start({ profile, args: [plans] });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  it('opens the file the command line names, drawing its page, text and links', async () => {
    await user.waitFor(`return document.querySelector('[role=tab]')?.textContent.includes('A-101 Plans.pdf')
                        && document.querySelector('.pdf-page canvas')?.width > 0
                        && document.querySelector('.pdf-page .textLayer').textContent.includes('Sheet 1')`, 20000);
    assert.equal(await user.state(`return document.querySelector('[role=tab]').title`), plans);
    assert.equal(await user.state(`return ${PAGE_FIELD}.nextElementSibling.textContent`), 'of 6');
    // Only the pages near the view are mounted.
    const mounted = await user.state(`return document.querySelectorAll('.pdf-page').length`);
    assert.ok(mounted < 6, `${mounted} pages mounted`);
    await user.shot('drawing-dark');
  });

  it('selects text on the text layer, from a press in the margin beside a line too', async () => {
    const selected = () => user.state(`return window.getSelection().toString()`);
    const line = await user.centre('.pdf-page .textLayer span');
    await user.mouse(['mousemove', line.left + 2, line.y], ['mousedown', '1'], ['mousemove', line.left + line.w / 2, line.y],
      ['mousemove', line.left + line.w - 2, line.y], ['mouseup', '1']);
    assert.match(await selected(), /Sheet 1 general note/);

    // Pressed 40 px left of the line and dragged to its middle: the start of the line, during the drag and after.
    await user.mouse(['mousemove', line.left - 40, line.y], ['mousedown', '1'], ['mousemove', line.left - 20, line.y],
      ['mousemove', line.left + line.w / 4, line.y], ['mousemove', line.left + line.w / 2, line.y]);
    const during = await selected();
    await user.mouse(['mouseup', '1']);
    for (const text of [during, await selected()]) {
      assert.match(text, /^A-102 Sheet 1/);
      assert.ok(!text.includes('notes') && !text.includes('Go to sheet'), text);
    }

    // A double-click inside the sheet number takes all of it.
    const number = await user.state(`const node = document.querySelector('.pdf-page .textLayer span').firstChild;
      const range = document.createRange(); range.setStart(node, 2); range.setEnd(node, 3);
      const b = range.getBoundingClientRect(); return { x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 };`);
    await user.mouse(['mousemove', number.x, number.y], ['click', '--repeat', '2', '--delay', '80', '1']);
    assert.equal(await selected(), 'A-102');
    await user.mouse(['mousemove', line.left - 40, line.y + 200], ['click', '1']);
    assert.equal(await selected(), '');
  });

  it('follows a page link with the select tool only', async () => {
    await user.waitFor(`return !!document.querySelector('.link-layer button[title="Go to page 5"]')`);
    await user.click('.markup-panel button[data-tool="hand"]');
    await user.waitFor(`return !document.querySelector('.link-layer')`);
    await user.click('.markup-panel button[data-tool="select"]');
    await user.waitFor(`return !!document.querySelector('.link-layer button')`);
    const link = await user.centre('.link-layer button');
    await user.mouse(['mousemove', link.x, link.y], ['click', '1']);
    await user.waitFor(`return ${PAGE_FIELD}.value === '5'`);
    // The jump lands on page 5 and stays there: page 5 fills the view.
    assert.equal(await restingPage(app), 5);
    const shown = await user.state(`const v = document.querySelector('[data-document-view]').getBoundingClientRect();
      const p = document.querySelector('.pdf-page[data-page-number="5"]').getBoundingClientRect();
      return Math.abs((p.top + p.bottom) / 2 - (v.top + v.bottom) / 2) < 2;`);
    assert.ok(shown, 'page 5 is centred in the view');
  });

  it('moves through the pages with the page navigator', async () => {
    await user.click('button[title="Previous page"]');
    await user.waitFor(`return ${PAGE_FIELD}.value === '4'`);
    assert.equal(await restingPage(app), 4);
    const field = await user.centre('input[aria-label="Page number"]');
    await user.mouse(['mousemove', field.x, field.y], ['click', '1'], ['type', '2x'], ['key', 'Return']);
    await user.waitFor(`return ${PAGE_FIELD}.value === '2'`);
    await user.mouse(['mousemove', field.x, field.y], ['click', '1'], ['type', '9'], ['key', 'Escape']);
    await user.waitFor(`return ${PAGE_FIELD}.value === '2' && document.activeElement !== ${PAGE_FIELD}`);
    await user.click('button[title="Next page"]');
    await user.waitFor(`return ${PAGE_FIELD}.value === '3'`);
  });

  it('opens a second file through the open dialog', async () => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    // With several files allowed, the chooser takes the typed path on the second Return.
    await choose('Open PDF', notes);
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 2
                        && document.querySelector('[role=tab][aria-selected=true]').textContent.includes('Notes.pdf')
                        && document.querySelector('.pdf-page .textLayer')?.textContent.includes('Note 1')`, 20000);
  });

  it('fits the sheets to each half of a split view', async () => {
    // A landscape sheet fitted to the whole window would stick out of a half pane.
    const fitted = `return [...document.querySelectorAll('[data-document-view]')].every((v) =>
      v.scrollWidth <= v.clientWidth && v.querySelector('.pdf-page').getBoundingClientRect().width <= v.clientWidth)`;
    const tab = await user.centre('[role=tab]:not([aria-selected=true])');
    await user.mouse(['mousemove', tab.x - 20, tab.y], ['click', '1']);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]').textContent.includes('A-101 Plans.pdf')`);
    await user.click('button[aria-label="Split"]');
    await user.waitFor(`const panes = document.querySelectorAll('[data-pane-tab]');
      return panes.length === 2 && [...panes].every((p) => p.querySelector('.pdf-page canvas')?.width > 0)`);
    await user.waitFor(fitted);
    await user.shot('split-sheets');
    await user.click('button[aria-label="Split"]');
    await user.waitFor(`return document.querySelectorAll('[data-pane-tab]').length === 1`);
  });

  it('lists both files on the start page once their tabs are closed, and reopens one from there', async () => {
    for (let i = 0; i < 2; i++) {
      await user.click('[role=tab][aria-selected=true] button[title="Close tab (Ctrl+W)"]');
      await user.waitFor(`return document.querySelectorAll('[role=tab]').length === ${1 - i}`);
    }
    const recents = await user.state(`return [...document.querySelectorAll('[data-recent-files] button')].map((b) => b.title)`);
    assert.deepEqual(recents, [notes, plans]);
    await user.click(`[data-recent-files] button[title="${plans}"]`);
    await user.waitFor(`return document.querySelector('[role=tab]')?.textContent.includes('A-101 Plans.pdf')
                        && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    await user.click('button[title="Light mode"]');
    await user.waitFor(`return document.querySelector('.pdf-page .textLayer')?.textContent.includes('Sheet')`);
    await user.shot('drawing-light');
  });

  it('restores the stored theme and recent files at the next start', async () => {
    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('[data-recent-files]')`);
    assert.equal(await user.state(`return document.documentElement.classList.contains('dark')`), false);
    const recents = await user.state(`return [...document.querySelectorAll('[data-recent-files] button')].map((b) => b.title)`);
    assert.deepEqual(recents, [plans, notes]);
    await user.shot('start-page-light');
    await user.click(`[data-recent-files] button[title="${notes}"]`);
    await user.waitFor(`return document.querySelector('[role=tab]')?.title === ${JSON.stringify(notes)}
                        && document.querySelector('.pdf-page .textLayer')?.textContent.includes('Note 1')`, 20000);
  });
});
