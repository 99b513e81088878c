import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makeDrawingSet, makePdf, withMarkups } from './lib/pdfs.mjs';
import { pause, userOf } from './lib/ui.mjs';

const PAGE_FIELD = `document.querySelector('input[aria-label="Page number"]')`;
const pageIs = (n) => `return ${PAGE_FIELD}?.value === '${n}'`;
// No page edit is running: the toolbar shows "Working…" while one is (its page-edit buttons stay enabled).
const IDLE = `![...document.querySelectorAll('span')].some((s) => s.textContent.trim() === 'Working…')`;
const pageCountIs = (n) => `return ${PAGE_FIELD}?.nextElementSibling.textContent === 'of ${n}' && ${IDLE}`;
const thumb = (n) => `[data-thumbnail="${n}"]`;
const thumbMarkups = (n) => `(document.querySelector('${thumb(n)} svg')?.childElementCount ?? 0)`;
const selection = `[...document.querySelectorAll('[data-thumbnail][aria-selected=true]')].map((t) => t.dataset.thumbnail).join()`;
const pageText = (n) => `(document.querySelector('.pdf-page[data-page-number="${n}"] .textLayer')?.textContent ?? '')`;
// Whether the canvas shows the red layer box of page 1 (drawn from 200 to 240 pt down, 72 to 272 pt across).
const showsRedBox = (canvas) => `const c = document.querySelector(${JSON.stringify(canvas)});
  if (!c || c.width === 0) return null;
  const s = c.width / 612;
  const [r, g, b] = c.getContext('2d').getImageData(Math.round(172 * s), Math.round(220 * s), 1, 1).data;
  return r > 200 && g < 80 && b < 80;`;

describe('thumbnails, sidebar and sheet links', () => {
  const profile = makeProfile();
  const plans = join(profile.home, 'Navigation.pdf');
  const drawings = join(profile.home, 'Drawings.pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(plans, await withMarkups(await makePdf({
      pages: 30,
      outline: [
        { title: 'Part A', page: 1, children: [{ title: 'Detail', page: 4 }] },
        { title: 'Part B', page: 12 },
      ],
      layers: [{ name: 'Grid', on: true }, { name: 'Notes', on: false, color: [0.1, 0.2, 0.9] }],
    }), [{ id: 'box', page: 2, color: '#e5484d', opacity: 1, type: 'rect', x: 100, y: 300, w: 300, h: 200, strokeWidth: 4 }]));
    writeFileSync(drawings, await makeDrawingSet([
      { number: 'A-101', mentions: ['A-102', 'A-103'] },
      { number: 'A-102', rotate: 90, mentions: ['A-101'] },
      { number: 'A-103', mentions: ['SEE A-101'] },
    ]));
    app = await RunningApp.start({ profile, args: [plans, drawings] });
    user = await userOf(app);
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 2 && !!document.querySelector('.pdf-page')`, 20000);
    await showTab(plans);
    await user.waitFor(`return ${pageText(1)}.includes('Sheet 1 general')`, 20000);
    // Jumps land exactly in continuous layout; fit-page snapping can still move the view afterwards.
    await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                      s.value = 'fitWidth'; s.dispatchEvent(new Event('change', {bubbles: true}));`);
  });
  after(async () => {
    await app?.stop();
  });

  const showTab = async (path) => {
    const tab = await user.centre(`[role=tab][title="${path}"]`);
    await user.mouse(['mousemove', tab.x - 20, tab.y], ['click', '1']);
  };
  // Only the thumbnails near the column's visible part are there: the column is scrolled near the page first
  // (the pages of these files are of one size).
  const showThumb = async (n) => {
    await user.state(`const c = document.querySelector('[data-thumbnails]');
      const count = Number(${PAGE_FIELD}.nextElementSibling.textContent.slice(3));
      if (!document.querySelector('${thumb(n)}')) c.scrollTop = (${n} - 1) * c.scrollHeight / count - c.clientHeight / 2;`);
    await user.waitFor(`return !!document.querySelector('${thumb(n)}')`);
    await user.state(`document.querySelector('${thumb(n)}').scrollIntoView({ block: 'nearest' })`);
  };
  // The column may still scroll after an edit, to follow the view's current page: the thumbnail is
  // pressed only once it has stayed in place for a few reads.
  const steadyCentre = async (n) => {
    let last = '';
    for (let same = 0; same < 3;) {
      await pause(120);
      const at = await user.centre(thumb(n));
      const key = `${at.x},${at.y}`;
      same = key === last ? same + 1 : 0;
      last = key;
    }
    return user.centre(thumb(n));
  };
  const clickThumb = async (n, ...keys) => {
    await showThumb(n);
    const at = await steadyCentre(n);
    await user.mouse(['mousemove', at.x, at.y], ...keys.map((k) => ['keydown', k]), ['click', '1'],
      ...keys.map((k) => ['keyup', k]));
  };
  const menuOn = async (n, item) => {
    await showThumb(n);
    const at = await steadyCentre(n);
    await user.mouse(['mousemove', at.x, at.y], ['click', '3']);
    await user.waitFor(`return !!document.querySelector('[role=menu]')`);
    return item && user.click(`[role=menu] button[role=menuitem]:nth-child(${item})`);
  };

  it('draws only the thumbnails near view and lists the tabs the document has content for', async () => {
    await user.waitFor(`return document.querySelector('${thumb(1)} canvas')?.width > 0`);
    const drawn = await user.state(`return document.querySelectorAll('[data-thumbnail] canvas').length`);
    assert.ok(drawn > 0 && drawn < 12, `${drawn} of 30 thumbnails drawn`);
    // The markups lie over the page they belong to.
    await user.waitFor(`return ${thumbMarkups(2)} === 1 && ${thumbMarkups(1)} === 0`);
    const tabs = await user.state(`return [...document.querySelectorAll('[data-sidebar-tab]')].map((b) => b.title)`);
    assert.deepEqual(tabs, ['Pages', 'Bookmarks', 'Layers (2)']);
    // Scrolling the column to its end draws the last pages.
    await user.state(`const c = document.querySelector('[data-thumbnails]'); c.scrollTop = c.scrollHeight;`);
    await user.waitFor(`return document.querySelector('${thumb(30)} canvas')?.width > 0`);
    await user.state(`document.querySelector('[data-thumbnails]').scrollTop = 0`);
  });

  it('selects with a click, a Shift range and Ctrl toggles, and scrolls on a plain click', async () => {
    await clickThumb(3);
    await user.waitFor(pageIs(3));
    await clickThumb(6, 'shift');
    await user.waitFor(`return ${selection} === '3,4,5,6'`);
    await clickThumb(4, 'ctrl');
    await user.waitFor(`return ${selection} === '3,5,6'`);
    assert.equal(await user.state(`return ${PAGE_FIELD}.value`), '3');
    await user.shot('thumbnails-dark');
  });

  it('jumps to a bookmark and collapses a bookmark with children', async () => {
    await user.click('[data-sidebar-tab][title="Bookmarks"]');
    await user.waitFor(`return document.querySelectorAll('[data-bookmarks] button[title^="Page"]').length === 3`);
    await user.click('[data-bookmarks] button[title="Page 12"]');
    await user.waitFor(pageIs(12));
    await user.shot('bookmarks-dark');
    await user.click('[data-bookmarks] button[aria-label="Collapse"]');
    assert.deepEqual(await user.state(`return [...document.querySelectorAll('[data-bookmarks] button[title]')].map((b) => b.textContent)`),
      ['Part A', 'Part B']);
  });

  it('switches a layer off in the view only, leaving the thumbnails as printed', async () => {
    await user.click('[data-sidebar-tab][title="Layers (2)"]');
    await user.waitFor(`return document.querySelectorAll('[data-layers] input[type=checkbox]').length === 2`);
    assert.deepEqual(await user.state(`return [...document.querySelectorAll('[data-layers] label')].map((l) => [l.textContent, l.querySelector('input').checked])`),
      [['Grid', true], ['Notes', false]]);
    await user.shot('layers-dark');
    await user.click('[data-sidebar-tab][title="Pages"]');
    // The column opens at the top and then scrolls to the current page's thumbnail; thumbnail 1 is sought after that.
    await user.waitFor(`return !!document.querySelector(\`[data-thumbnail="\${${PAGE_FIELD}.value}"]\`)`);
    await clickThumb(1);
    await user.waitFor(showsRedBox('.pdf-page[data-page-number="1"] canvas'));
    await user.click('[data-sidebar-tab][title="Layers (2)"]');
    await user.waitFor(`return !!document.querySelector('[data-layers] input')`);
    await user.click('[data-layers] label[title="Grid"] input');
    await user.waitFor(`const shown = (() => { ${showsRedBox('.pdf-page[data-page-number="1"] canvas')} })(); return shown === false`);
    assert.equal(await user.state(`return !document.querySelector('[data-layers] label[title="Grid"] input').checked`), true);
    await user.click('[data-sidebar-tab][title="Pages"]');
    await user.waitFor(showsRedBox(`${thumb(1)} canvas`));
  });

  it('reorders pages by dragging a thumbnail', async () => {
    await clickThumb(1);
    const from = await user.centre(thumb(1));
    const to = await user.centre(thumb(3));
    await user.mouse(['mousemove', from.x, from.y], ['mousedown', '1'], ['mousemove', from.x, from.y + 10],
      ['mousemove', to.x, (from.y + to.y) / 2], ['mousemove', to.x, to.y + 5], ['mousemove', to.x, to.y + 10], ['mouseup', '1']);
    await user.waitFor(`return ${pageText(1)}.includes('Sheet 2 general') && ${pageText(3)}.includes('Sheet 1 general')
                        && ${IDLE}`, 20000);
    assert.ok((await user.state(`return ${pageText(2)}`)).includes('Sheet 3 general'));
    await user.waitFor(`return ${thumbMarkups(1)} === 1 && ${thumbMarkups(2)} === 0`);
  });

  it('rotates, deletes and extracts pages from the context menu', async () => {
    await menuOn(2);
    assert.deepEqual(await user.state(`return [...document.querySelectorAll('[role=menu] button')].map((b) => b.textContent)`),
      ['Rotate 90° clockwise', 'Rotate 90° counter-clockwise', 'Delete page', 'Extract to new tab', 'Insert blank page after']);
    await user.shot('thumbnail-menu-dark');
    // The sidebar keeps its tabs through the edit, so the thumbnails do not jump under the pointer.
    await user.state(`window.stripLost = false;
      window.stripWatch = new MutationObserver(() => { window.stripLost ||= !document.querySelector('[data-sidebar-tab]'); });
      window.stripWatch.observe(document.querySelector('[data-sidebar]'), { childList: true, subtree: true });`);
    await user.click('[role=menu] button[role=menuitem]:nth-child(1)');
    await user.waitFor(`const b = document.querySelector('${thumb(2)} canvas')?.parentElement.getBoundingClientRect();
                        return b && b.width > b.height && ${PAGE_FIELD}.nextElementSibling.textContent === 'of 30' && ${IDLE}`, 20000);
    assert.equal(await user.state('window.stripWatch.disconnect(); return window.stripLost'), false);

    await menuOn(5, 3);
    await user.waitFor(pageCountIs(29), 20000);

    // The deletion emptied the selection; Ctrl-clicks build one without moving the view. Each click
    // is seen before the column scrolls for the next, or a late click would land on another thumbnail.
    await clickThumb(4, 'ctrl');
    await user.waitFor(`return ${selection} === '4'`);
    await clickThumb(6, 'ctrl');
    await user.waitFor(`return ${selection} === '4,6'`);
    await menuOn(6);
    assert.equal(await user.state(`return document.querySelector('[role=menu] button:nth-child(3)').textContent`), 'Delete 2 pages');
    await user.click('[role=menu] button[role=menuitem]:nth-child(4)');
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('Navigation (pages).pdf')
                        && ${PAGE_FIELD}?.nextElementSibling.textContent === 'of 2'`, 20000);
    // After the move (2, 3, 1, 4, ...) and the deletion of page 5, pages 4 and 6 are sheets 4 and 7.
    await user.waitFor(`return ${pageText(1)}.includes('Sheet 4 general')`, 20000);
  });

  it('links sheet numbers to their sheets, on turned sheets too', async () => {
    await user.click('button[title="Light mode"]');
    await showTab(drawings);
    await user.waitFor(`return !!document.querySelector('.sheet-link-layer button[title="Go to sheet A-103 (p. 3)"]')`, 20000);
    assert.equal(await user.state(`return document.querySelectorAll('.pdf-page[data-page-number="1"] .sheet-link-layer button').length`), 2);
    await user.shot('sheet-links-light');
    await user.click('.sheet-link-layer button[title="Go to sheet A-102 (p. 2)"]');
    await user.waitFor(pageIs(2));
    // On the turned sheet the link lies over the mention as shown: 14 pt type at 72 pt from the left,
    // its baseline 600 pt above the bottom of the displayed 1224 × 792 sheet.
    await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="2"] .sheet-link-layer button')`);
    const box = await user.state(`const page = document.querySelector('.pdf-page[data-page-number="2"]').getBoundingClientRect();
      const link = document.querySelector('.pdf-page[data-page-number="2"] .sheet-link-layer button').getBoundingClientRect();
      const s = page.width / 1224;
      return [(link.left - page.left) / s, (link.top - page.top) / s, link.width / s, link.height / s];`);
    const [x, y, w, h] = box;
    assert.ok(Math.abs(x - 70) < 2 && Math.abs(y - (792 - 600 - 14 - 2)) < 2 && w > 30 && Math.abs(h - 21.5) < 2,
      `link at ${box.map(Math.round)}`);
    await user.click('.pdf-page[data-page-number="2"] .sheet-link-layer button');
    await user.waitFor(pageIs(1));
    // "SEE A-101" is one text item, not a sheet number.
    await user.waitFor(`return ${pageText(3)}.includes('SEE A-101')`);
    assert.equal(await user.state(`return document.querySelectorAll('.pdf-page[data-page-number="3"] .sheet-link-layer button').length`), 0);
  });
});
