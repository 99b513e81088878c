import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, CONTROL, doubleClick, drag, press, windowPoint } from './lib/gestures.mjs';
import { makePdf, withMarkups } from './lib/pdfs.mjs';
import { pause, userOf } from './lib/ui.mjs';

const RED = '#e5484d';
const base = (id, page, type) => ({ id, page, type, color: RED, opacity: 1 });
const MARKUPS = [
  { ...base('a-R', 1, 'rect'), x: 100, y: 300, w: 80, h: 60, strokeWidth: 2 },
  // 10 pt of page 2 stand for 1 ft.
  { ...base('a-S', 2, 'scale'), x1: 70, y1: 760, x2: 170, y2: 760, realLength: 10, unit: 'ft' },
  { ...base('a-C', 3, 'crane'), cx: 1700, cy: 1300, r1: 300, r2: 420, strokeWidth: 4, label: 'TC1' },
];

const count = (page) =>
  `Number(document.querySelector('.pdf-page[data-page-number="${page}"] svg.page-markups')?.dataset.markupCount ?? 0)`;
const el = (id, child = '') => `document.querySelector('[data-annot-id="${id}"]${child}')`;
const tool = (id) => `.markup-panel button[data-tool="${id}"]`;
const groups = (page) =>
  `[...document.querySelectorAll('.pdf-page[data-page-number="${page}"] .markup-layer > [data-annot-id]')]`;
const selectedText = `(window.getSelection()?.toString() ?? '')`;
const BACKSPACE = '\uE003';
const ESCAPE = '\uE00C';

describe('gestures on the canvas', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Plan set.pdf');
  let app;
  let user;

  before(async () => {
    // Page 1 from Ghostscript with lines of text, page 2 ours, page 3 a 48 × 36 in sheet from Ghostscript.
    const text = join(profile.home, 'text.pdf');
    const ours = join(profile.home, 'ours.pdf');
    const sheet = join(profile.home, 'sheet.pdf');
    const joined = join(profile.home, 'joined.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', text,
      '-c', '/Helvetica findfont 16 scalefont setfont',
      '72 700 moveto (Concrete pour on level two starts at seven) show',
      '72 680 moveto (Crane lift window closes at noon sharp) show',
      '72 660 moveto (Scaffold tags checked on the east face) show showpage']);
    writeFileSync(ours, await makePdf({ pages: 1 }));
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=3456', '-dDEVICEHEIGHTPOINTS=2592', '-o', sheet,
      '-c', '/Helvetica findfont 72 scalefont setfont 100 2400 moveto (LEVEL 2 PLAN) show showpage']);
    // Page 4 a floor plan's labels, written in the order a drawing program might: its reading order jumps about.
    const plan = join(profile.home, 'plan.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', plan,
      '-c', '/Helvetica findfont 12 scalefont setfont',
      '100 592 moveto (LOBBY 101) show 400 592 moveto (OFFICE 102) show 100 576 moveto (576 SF) show',
      '100 300 moveto (MEETING 103) show 430 40 moveto (SHEET A-101) show showpage']);
    execFileSync('qpdf', ['--empty', '--pages', text, ours, sheet, plan, '--', joined]);
    writeFileSync(file, await withMarkups(readFileSync(joined), MARKUPS));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!${el('a-R')} && !!document.querySelector('.markup-panel')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (page, x, y) => windowPoint(user, page, x, y);
  const choose = async (id) => {
    await user.click(tool(id));
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool(id))}).getAttribute('aria-pressed') === 'true'`);
  };
  // The page's top brought into the view and still there after a paint: a scroll still to come (a field's focus
  // bringing it into view) would otherwise move the page after the points are computed.
  const showPage = async (page) => {
    const shown = `const p = document.querySelector('.pdf-page[data-page-number="${page}"]');
      const v = document.querySelector('[data-document-view]').getBoundingClientRect();
      const top = p.getBoundingClientRect().top;
      if (top >= v.top - 1 && top < v.top + v.height / 2) return true;
      p.scrollIntoView({ block: 'start' });
      return false;`;
    await user.waitFor(shown);
    await app.session.afterPaint();
    await user.waitFor(shown);
  };
  const clearSelection = () => user.state(`window.getSelection()?.removeAllRanges()`);

  it('takes the keyboard from the page number field to the document on a press on a markup', async () => {
    await choose('select');
    const field = await user.centre('input[aria-label="Page number"]');
    await click(app, field);
    await user.waitFor(`return document.activeElement?.getAttribute('aria-label') === 'Page number'`);
    await click(app, await at(1, 100, 330));
    await press(app, BACKSPACE);
    await user.waitFor(`return !${el('a-R')}`);
    assert.equal(await user.state(`return document.querySelector('input[aria-label="Page number"]').value`), '1');
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return !!${el('a-R')}`);
  });

  it('selects no page text with a tool’s stroke or shape dragged across the text', async () => {
    await clearSelection();
    const n = await user.state(`return ${count(1)}`);
    await choose('ink');
    // Begun beside the sheet, the drag is no stroke and selects nothing either.
    await drag(app, await at(1, -30, 80), await at(1, 420, 140), { steps: 12 });
    await pause(200);
    assert.equal(await user.state(`return ${selectedText}`), '', 'a drag from beside the sheet selected page text');
    await drag(app, await at(1, 60, 80), await at(1, 420, 140), { steps: 12 });
    await user.waitFor(`return ${count(1)} === ${n + 1}`);
    assert.equal(await user.state(`return ${selectedText}`), '', 'the ink stroke selected page text');
    await choose('rect');
    await drag(app, await at(1, 80, 70), await at(1, 400, 150), { steps: 12 });
    await user.waitFor(`return ${count(1)} === ${n + 2}`);
    assert.equal(await user.state(`return ${selectedText}`), '', 'the box selected page text');
    await user.shot('gestures-no-text-selection');
    await press(app, 'z', [CONTROL]);
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return ${count(1)} === ${n}`);
  });

  it('selects page text under the eraser, and still erases a pressed markup', async () => {
    await clearSelection();
    await choose('eraser');
    await drag(app, await at(1, 74, 86), await at(1, 300, 88), { steps: 10 });
    await user.waitFor(`return ${selectedText}.includes('Concrete pour')`);
    await click(app, await at(1, 100, 330));
    await user.waitFor(`return !${el('a-R')}`);
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return !!${el('a-R')}`);
    await clearSelection();
  });

  it('adds no box for a click with a wobble or a thin drag with grid snap on', async () => {
    await showPage(2);
    const snap = '.markup-panel button[title^="Snap drawing to the grid"]';
    if ((await user.state(`return document.querySelector(${JSON.stringify(snap)}).getAttribute('aria-pressed')`)) !== 'true') {
      await user.click(snap);
    }
    await user.waitFor(`return document.querySelector(${JSON.stringify(snap)}).getAttribute('aria-pressed') === 'true'`);
    await choose('rect');
    const n = await user.state(`return ${count(2)}`);
    // Off the grid by half a point, each ends a few points away on the grid line beside it.
    await drag(app, await at(2, 100.5, 100.5), await at(2, 104.5, 104.5), { steps: 2 });
    await drag(app, await at(2, 100.5, 196.5), await at(2, 180, 199.5), { steps: 6 });
    await pause(300);
    assert.equal(await user.state(`return ${count(2)}`), n, 'a wobble and a thin drag add nothing');
    await drag(app, await at(2, 101, 301), await at(2, 181, 361), { steps: 6 });
    await user.waitFor(`return ${count(2)} === ${n + 1}`);
    const box = await user.state(`const r = ${groups(2)}.at(-1).querySelector('rect');
      return ['x', 'y', 'width', 'height'].map((k) => Number(r.getAttribute(k)))`);
    assert.deepEqual(box.map((v) => v % 8), [0, 0, 0, 0], `the snapped box is whole grid cells: ${box}`);
  });

  it('measures wall after wall from the shared corner and leaves no measurement of zero length', async () => {
    await showPage(2);
    await choose('measure');
    const n = await user.state(`return ${count(2)}`);
    await click(app, await at(2, 100, 600));
    await click(app, await at(2, 200, 600));
    await user.waitFor(`return ${count(2)} === ${n + 1}`);
    // Past the double-click time: a double-click ends measuring.
    await pause(700);
    await click(app, await at(2, 200, 600));
    await click(app, await at(2, 200, 680));
    await user.waitFor(`return ${count(2)} === ${n + 2}`);
    const texts = await user.state(`return ${groups(2)}.slice(-2).map((g) => g.textContent)`);
    assert.ok(/~ 10(\.0)? ft/.test(texts[0]) && /~ 8(\.0)? ft/.test(texts[1]), `the walls read 10 and 8 ft: ${texts}`);
    await pause(300);
    assert.equal(await user.state(`return ${count(2)}`), n + 2);
    assert.ok(!(await user.state(`return ${groups(2)}.some((g) => /~ 0 ft/.test(g.textContent))`)), 'a zero-length measurement');
    await user.shot('gestures-chained-measure');
  });

  it('opens the crane’s label editor on its pill on a 48 × 36 in sheet', async () => {
    await choose('select');
    await user.state(`${el('a-C')}.scrollIntoView({ block: 'center', inline: 'center' })`);
    await doubleClick(app, await at(3, 1700, 1300));
    await user.waitFor(`return !!document.querySelector('.label-editor')`);
    const [editor, pill] = await user.state(`const centre = (e) => { const b = e.getBoundingClientRect();
        return [b.left + b.width / 2, b.top + b.height / 2]; };
      return [centre(document.querySelector('.label-editor')), centre(${el('a-C')}.querySelector('rect'))]`);
    try {
      const { scale } = await at(3, 0, 0);
      const off = [(editor[0] - pill[0]) / scale, (editor[1] - pill[1]) / scale];
      assert.ok(Math.hypot(...off) < 2, `the editor is ${off.map(Math.round)} pt off the pill`);
      await user.shot('gestures-crane-label');
    } finally {
      // Closed on a failed check too: the open editor's focus can still scroll the view under the next test.
      await press(app, ESCAPE);
      await user.waitFor(`return !document.querySelector('.label-editor')`);
    }
  });
  it('highlights only the text under the dragged area, and an area without text as a region', async () => {
    await showPage(4);
    await choose('highlight');
    const n = await user.state(`return ${count(4)}`);
    const lastRects = () => user.state(`return [...${groups(4)}.at(-1).querySelectorAll('rect')].map((r) =>
      ['x', 'y', 'width', 'height'].map((k) => Math.round(Number(r.getAttribute(k)))))`);
    // Over "LOBBY 101" and "576 SF": "OFFICE 102", between them in reading order, stays out.
    await drag(app, await at(4, 92, 188), await at(4, 170, 222), { steps: 8 });
    await user.waitFor(`return ${count(4)} === ${n + 1}`);
    const text = await lastRects();
    assert.ok(text.length > 0 && text.every(([x, y, w]) => x >= 80 && x + w <= 200 && y >= 180 && y <= 230),
      `the highlight lies on the two lines only: ${JSON.stringify(text)}`);
    // Over empty floor the nearest text is not highlighted: the area is.
    await drag(app, await at(4, 250, 380), await at(4, 350, 440), { steps: 8 });
    await user.waitFor(`return ${count(4)} === ${n + 2}`);
    const region = await lastRects();
    assert.ok(region.length === 1 && region[0].every((v, i) => Math.abs(v - [250, 380, 100, 60][i]) <= 2),
      `the region is the dragged area: ${JSON.stringify(region)}`);
    assert.equal(await user.state(`return ${selectedText}`), '');
    await user.shot('gestures-plan-highlight');
  });

  it('closes the markup menu and the Stamp, Sign and Site popovers with Escape', async () => {
    await choose('select');
    await user.state(`document.querySelector('[data-document-view]').scrollTop = 0`);
    await user.waitFor(`return !!${el('a-R')}`);
    const edge = await at(1, 100, 330);
    await user.mouse(['mousemove', edge.x, edge.y], ['click', '3']);
    await user.waitFor(`return !!document.querySelector('[role=menu][aria-label=Markup]')`);
    await press(app, ESCAPE);
    await user.waitFor(`return !document.querySelector('[role=menu][aria-label=Markup]')`);
    for (const [kind, label] of [['stamp', 'Stamps'], ['sign', 'Signatures'], ['site', 'Site presets']]) {
      const shown = `!!document.querySelector('[role=dialog][aria-label="${label}"]')`;
      await user.click(`.markup-panel button[data-popover="${kind}"]`);
      await user.waitFor(`return ${shown}`);
      await press(app, ESCAPE);
      await user.waitFor(`return !${shown}`);
    }
  });
});
