import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { ALT, click, CONTROL, drag, press, SHIFT, windowPoint } from './lib/gestures.mjs';
import { makePdf, withMarkups } from './lib/pdfs.mjs';
import { userOf } from './lib/ui.mjs';

const RED = '#e5484d';
const BLUE = '#3b82f6';
const base = (id, page, type) => ({ id, page, type, color: RED, opacity: 1 });
const stamp = (page) => ({
  ...base(`a-s${page}`, page, 'text'),
  ...{ x: 420, y: 40, w: 120, h: 24, text: 'APPROVED', fontSize: 14, batch: 'b-1' },
});
const MARKUPS = [
  { ...base('a-A', 1, 'rect'), x: 100, y: 150, w: 100, h: 60, strokeWidth: 2 },
  { ...base('a-B', 1, 'rect'), x: 300, y: 150, w: 80, h: 60, strokeWidth: 2, color: BLUE },
  { ...base('a-L', 1, 'line'), x1: 300, y1: 450, x2: 450, y2: 450, strokeWidth: 2 },
  { ...base('a-C', 1, 'crane'), cx: 480, cy: 300, r1: 40, r2: 70, strokeWidth: 2, label: 'CRANE' },
  {
    ...base('a-K', 1, 'callout'),
    ...{ x: 300, y: 600, w: 80, h: 60, shape: 'circle', label: 'A1', labelDx: 0, labelDy: -60 },
    strokeWidth: 2,
  },
  stamp(1),
  stamp(2),
  stamp(3),
  { ...base('a-D', 3, 'rect'), x: 400, y: 400, w: 200, h: 100, strokeWidth: 4 },
];

const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const el = (id, child = '') => `document.querySelector('[data-annot-id="${id}"]${child}')`;
// The visible box of a box markup, as its drawing stands.
const boxOf = (user, id, child = ' > rect') =>
  user.state(`const r = ${el(id, child)}; return r && ['x', 'y', 'width', 'height'].map((k) => Number(r.getAttribute(k)))`);

describe('the markup canvas', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Canvas.pdf');
  let app;
  let user;

  before(async () => {
    // Two Letter pages of ours and a 24 × 36 in sheet from Ghostscript.
    const letter = join(profile.home, 'letter.pdf');
    const sheet = join(profile.home, 'archd.pdf');
    const joined = join(profile.home, 'joined.pdf');
    writeFileSync(letter, await makePdf({ pages: 2 }));
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=1728', '-dDEVICEHEIGHTPOINTS=2592',
      '-o', sheet, '-c', '/Helvetica findfont 72 scalefont setfont 100 2400 moveto (ARCH D) show showpage']);
    execFileSync('qpdf', ['--empty', '--pages', letter, sheet, '--', joined]);
    writeFileSync(file, await withMarkups(readFileSync(joined), MARKUPS));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!${el('a-A')}`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (page, x, y) => windowPoint(user, page, x, y);
  const undo = () => press(app, 'z', [CONTROL]);
  const handles = () => user.state(`return [...document.querySelectorAll('[data-handle]')].map((h) => {
      const b = h.getBoundingClientRect(); return [Math.round(b.width * 10) / 10, Math.round(b.height * 10) / 10]; })`);
  const setZoom = async (value) => {
    await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                      s.value = ${JSON.stringify(value)}; s.dispatchEvent(new Event('change', { bubbles: true }));`);
    await user.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - 612 * ${value}) < 1`);
  };
  const select = async (page, x, y) => click(app, await at(page, x, y));

  it('selects by click, showing handles that stay 8 px at 50 % and 400 %', async () => {
    await select(1, 150, 180);
    await user.waitFor(`return document.querySelectorAll('[data-handle]').length === 4`);
    for (const zoom of ['0.5', '4']) {
      await setZoom(zoom);
      await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
      assert.deepEqual(await handles(), [[8, 8], [8, 8], [8, 8], [8, 8]], `at ${zoom}`);
    }
    await setZoom('1');
  });

  it('moves with the grid pull, flush to a neighbour guide, and by the exact offset with Alt', async () => {
    await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
    // Grid: with no guide in reach the corner lands on multiples of 8.
    await drag(app, await at(1, 150, 180), await at(1, 111, 313.4));
    const [gx, gy] = await boxOf(user, 'a-A');
    assert.equal(gx % 8, 0);
    assert.equal(gy % 8, 0);
    // Guide: the right edge brought 4 pt short of B's left edge snaps onto it, and the guide shows while dragging.
    const [x0, y0] = await boxOf(user, 'a-A');
    await drag(app, await at(1, x0 + 50, y0 + 30), await at(1, 300 - 4 - 100 + 50, y0 + 30));
    assert.equal((await boxOf(user, 'a-A'))[0] + 100, 300);
    // Alt: no pull at all, the markup follows the pointer by what it moved.
    const [ax, ay] = await boxOf(user, 'a-A');
    const from = await at(1, ax + 50, ay + 30);
    const to = { x: from.x + 13, y: from.y + 9 };
    await drag(app, from, to, { keys: [ALT] });
    const [bx, by] = await boxOf(user, 'a-A');
    assert.ok(Math.abs(bx - ax - 13 / from.scale) < 0.01, `${bx - ax}`);
    assert.ok(Math.abs(by - ay - 9 / from.scale) < 0.01, `${by - ay}`);
  });

  it("shows a neighbour's guide where its edge is while a markup is held against it, and none after the release", async () => {
    await setZoom('2');
    try {
      await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
      const [x0, y0] = await boxOf(user, 'a-A');
      const from = await at(1, x0 + 50, y0 + 30);
      // The right edge 3 pt short of B's left edge, with the button still down.
      const to = await at(1, 300 - 3 - 100 + 50, y0 + 30);
      const mouse = (actions) =>
        app.session.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
      const steps = Array.from({ length: 8 }, (_, i) => ({ type: 'pointerMove', duration: 16, origin: 'viewport',
        x: Math.round(from.x + ((to.x - from.x) * (i + 1)) / 8), y: Math.round(from.y + ((to.y - from.y) * (i + 1)) / 8) }));
      await mouse([{ type: 'pointerMove', duration: 0, x: from.x, y: from.y, origin: 'viewport' },
        { type: 'pointerDown', button: 0 }, ...steps]);
      const edge = await at(1, 300, y0);
      await user.waitFor(`return [...document.querySelectorAll('.pdf-page[data-page-number="1"] [data-guide="edge"]')]
        .some((g) => { const r = g.getBoundingClientRect();
          return Math.abs(r.left - ${edge.x}) <= 1 && r.height > 700 * ${edge.scale}; })`);
      await mouse([{ type: 'pointerUp', button: 0 }]);
      await user.waitFor(`return !document.querySelector('[data-guide]')`);
      assert.equal((await boxOf(user, 'a-A'))[0] + 100, 300);
    } finally {
      await setZoom('1');
    }
  });

  it('resizes by a corner with the 8-pt floor, and keeps the ratio with Shift', async () => {
    const [x, y, w, h] = await boxOf(user, 'a-A');
    await select(1, x + w / 2, y + h / 2);
    // The nw corner past the right edge: 8 pt wide, its left edge where the pointer went.
    await drag(app, await at(1, x, y), await at(1, x + w + 40, y), { keys: [ALT] });
    const narrow = await boxOf(user, 'a-A');
    assert.equal(narrow[2], 8);
    assert.ok(Math.abs(narrow[0] - (x + w + 40)) < 1);
    await undo();
    await user.waitFor(`return ${el('a-A', ' > rect')}.getAttribute('width') === '${w}'`);
    // The se corner with Shift: the box grows in its own proportions about its nw corner.
    await select(1, x + w / 2, y + h / 2);
    await drag(app, await at(1, x + w, y + h), await at(1, x + w + 50, y + h + 5), { keys: [SHIFT] });
    const [sx, sy, sw, sh] = await boxOf(user, 'a-A');
    assert.deepEqual([sx, sy], [x, y]);
    assert.ok(Math.abs(sw / sh - w / h) < 0.01, `${sw} × ${sh}`);
  });

  it('turns a line end to 45° with Shift, drags crane rings and a callout pill', async () => {
    await select(1, 375, 450);
    await drag(app, await at(1, 450, 450), await at(1, 400, 330), { keys: [SHIFT] });
    const [x2, y2] = await user.state(`const l = ${el('a-L', ' > g > line')}; return [+l.getAttribute('x2'), +l.getAttribute('y2')]`);
    const angle = (Math.atan2(y2 - 450, x2 - 300) * 180) / Math.PI;
    assert.ok(Math.abs(angle - -45) < 0.5, `angle ${angle}`);

    await select(1, 480 + 40, 300);
    await user.waitFor(`return document.querySelectorAll('[data-handle]').length === 2`);
    await drag(app, await at(1, 480 + 70, 300), await at(1, 480 + 110, 300));
    const outer = await user.state(`return [...${el('a-C')}.querySelectorAll('circle')].map((c) => +c.getAttribute('r'))`);
    assert.ok(outer.some((r) => Math.abs(r - 110) < 1.5), `${outer}`);
    // The inner ring stops 5 pt short of the outer one.
    await drag(app, await at(1, 480 + 40, 300), await at(1, 480 + 200, 300));
    const rings = await user.state(`return [...${el('a-C')}.querySelectorAll('circle')].map((c) => +c.getAttribute('r'))`);
    assert.ok(rings.some((r) => Math.abs(r - (Math.max(...rings) - 5)) < 0.01), `${rings}`);

    // The callout's label pill moves alone; the shape stays.
    await drag(app, await at(1, 340, 570), await at(1, 400, 540));
    const pill = await user.state(`const r = ${el('a-K', ' [data-part=label] rect')}; return +r.getAttribute('x') + +r.getAttribute('width') / 2`);
    assert.ok(Math.abs(pill - 400) < 1.5, `pill at ${pill}`);
    const shape = await user.state(`return +${el('a-K', ' ellipse')}.getAttribute('cx')`);
    assert.equal(shape, 340);
  });

  it('realigns a batch stamp on all its pages with one undo, and Alt-drag detaches one', async () => {
    // A text box's place is its clipping box's; the text inside it is laid out from that box's corner.
    const BOX = ' > g > svg';
    const xs = () => user.state(`return ['a-s1', 'a-s2', 'a-s3'].map((id) => +${el("' + id + '", BOX)}.getAttribute('x'))`);
    await drag(app, await at(1, 480, 52), await at(1, 480 - 40, 52 + 20));
    await user.waitFor(`return ${toast}.startsWith('Realigned on 3 pages')`);
    const [x1, x2, x3] = await xs();
    assert.ok(x1 < 420 && x2 === x1 && x3 === x1, `${[x1, x2, x3]}`);
    await undo();
    await user.waitFor(`return ${el('a-s2', BOX)}.getAttribute('x') === '420'`);
    assert.deepEqual(await xs(), [420, 420, 420]);
    // Alt: this one moves alone, and from then on it stays out of the batch's moves.
    await drag(app, await at(1, 480, 52), await at(1, 480 + 30, 52), { keys: [ALT] });
    await user.waitFor(`return ${el('a-s1', BOX)}.getAttribute('x') !== '420'`);
    assert.deepEqual((await xs()).slice(1), [420, 420]);
  });

  it('deletes the selected markup with Delete once, never from a text field, and with the eraser', async () => {
    await select(1, 340, 180);
    await user.state(`document.querySelector('input[aria-label="Page number"]').focus()`);
    await press(app, '\uE003'); // Backspace, inside the page field
    assert.ok(await user.state(`return !!${el('a-B')}`));
    await user.state(`document.activeElement.blur()`);
    await press(app, '\uE017'); // Delete
    await user.waitFor(`return !${el('a-B')}`);
    await undo();
    await user.waitFor(`return !!${el('a-B')}`);
    await user.click('button[title^="Eraser"]');
    await select(1, 340, 180);
    await user.waitFor(`return !${el('a-B')}`);
    await press(app, '\uE00C'); // Escape back to select
    await undo();
    await user.waitFor(`return !!${el('a-B')}`);
  });

  it('crops a page from the crop bar, and one Ctrl+Z gives back the page with its markups', async () => {
    const width = () => user.state(`return parseFloat(document.querySelector('.pdf-page[data-page-number="1"]').style.width)`);
    const [ax, ay] = await boxOf(user, 'a-A');
    const fullWidth = await width();
    await user.click('button[title^="Crop"]');
    // 24 pt on a side is too small: no bar.
    await drag(app, await at(1, 60, 100), await at(1, 84, 300));
    assert.ok(await user.state(`return !document.querySelector('[role=toolbar][aria-label=Crop]')`));
    await drag(app, await at(1, 40, 120), await at(1, 580, 700));
    await user.waitFor(`return !!document.querySelector('[role=toolbar][aria-label=Crop]')`);
    await user.state(`[...document.querySelectorAll('[aria-label=Crop] button')].find((b) => b.textContent === 'Crop page').click()`);
    await user.waitFor(`return ${toast} === 'Page cropped — Ctrl+Z restores the full page'`, 20000);
    await user.waitFor(`return ${el('a-A', ' > rect')}?.getAttribute('x') === '${ax - 40}'`);
    assert.ok((await width()) < fullWidth);
    assert.deepEqual((await boxOf(user, 'a-A')).slice(0, 2), [ax - 40, ay - 120]);

    await undo();
    await user.waitFor(`return ${el('a-A', ' > rect')}?.getAttribute('x') === '${ax}'`, 20000);
    await user.waitFor(`return Math.abs(parseFloat(document.querySelector('.pdf-page[data-page-number="1"]').style.width) - ${fullWidth}) < 1`, 20000);
    await press(app, 'y', [CONTROL]);
    await user.waitFor(`return ${el('a-A', ' > rect')}?.getAttribute('x') === '${ax - 40}'`, 20000);
    await user.waitFor(`return parseFloat(document.querySelector('.pdf-page[data-page-number="1"]').style.width) < ${fullWidth}`, 20000);
    await undo();
    await user.waitFor(`return ${el('a-A', ' > rect')}?.getAttribute('x') === '${ax}'`, 20000);
  });

  it('shows and hides the grid with G', async () => {
    await press(app, 'g');
    await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="1"] .markup-grid')`);
    await user.shot('canvas-cropped-grid');
    await press(app, 'g');
    await user.waitFor(`return !document.querySelector('.markup-grid')`);
  });

  it('moves a markup on a 24 × 36 in sheet with the same gestures', async () => {
    await user.state(`document.activeElement?.blur()`);
    await user.state(`document.querySelector('.pdf-page[data-page-number="3"]')?.scrollIntoView({ block: 'center' })`);
    await user.waitFor(`return !!${el('a-D')}`);
    await user.state(`${el('a-D')}.scrollIntoView({ block: 'center' })`);
    await drag(app, await at(3, 500, 450), await at(3, 540, 470), { keys: [ALT] });
    const [x, y] = await boxOf(user, 'a-D');
    assert.ok(Math.abs(x - 440) < 2 && Math.abs(y - 420) < 2, `${x}, ${y}`);
    await user.shot('canvas-archd');
  });

  // Last: after a right-click this web view's driver delivers no further pointer input.
  it('changes colour and opacity and deletes from the context menu, each one undo step', async () => {
    await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
    await user.waitFor(`return !!${el('a-B')}`);
    await click(app, await at(1, 340, 180), { button: 2 });
    await user.waitFor(`return !!document.querySelector('[role=menu][aria-label=Markup]')`);
    await user.click(`[role=menu] button[aria-label="Colour #46a758"]`);
    await user.waitFor(`return ${el('a-B', ' > rect')}.getAttribute('stroke') === '#46a758'`);
    await undo();
    await user.waitFor(`return ${el('a-B', ' > rect')}.getAttribute('stroke') === '${BLUE}'`);
    // The opacity slider pressed at its middle: 60 %.
    const slider = await user.centre('[role=menu] input[aria-label=Opacity]');
    await click(app, { x: Math.round(slider.x), y: Math.round(slider.y) });
    await user.waitFor(`return ${el('a-B', ' > rect')}.getAttribute('opacity') === '0.6'`);
    await undo();
    await user.waitFor(`return ${el('a-B', ' > rect')}.getAttribute('opacity') === '1'`);
    await user.click(`[role=menu] button[aria-label=Delete]`);
    await user.waitFor(`return !${el('a-B')} && !document.querySelector('[role=menu]')`);
    await undo();
    await user.waitFor(`return !!${el('a-B')}`);
  });
});
