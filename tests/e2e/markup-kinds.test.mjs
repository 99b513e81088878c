import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf, withMarkups } from './lib/pdfs.mjs';
import { CONTROL, drag, press, windowPoint } from './lib/gestures.mjs';
import { userOf } from './lib/ui.mjs';
import { CELL, cell, MARKUPS } from './lib/markupKinds.mjs';

const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const drawnIds = `[...document.querySelectorAll('svg.page-markups [data-annot-id]')].map((g) => g.dataset.annotId)`;

// Dark pixels of each markup's cell on a page rendered at 36 dpi, read from a gray PGM.
function darkPixelsPerCell(file) {
  const counts = new Map();
  for (const page of [1, 2]) {
    const pgm = execFileSync('pdftoppm', ['-r', '36', '-gray', '-f', String(page), '-l', String(page), file]);
    const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.toString('latin1', 0, 40));
    const [width] = [Number(header[1])];
    const pixels = pgm.subarray(header[0].length);
    const k = 36 / 72;
    MARKUPS.forEach((m, i) => {
      const c = cell(i);
      if (c.page !== page) return;
      let dark = 0;
      for (let y = Math.round(c.y * k); y < Math.round((c.y + CELL.h) * k); y++) {
        for (let x = Math.round(c.x * k); x < Math.round((c.x + CELL.w) * k); x++) if (pixels[y * width + x] < 200) dark++;
      }
      counts.set(m.id, dark);
    });
  }
  return counts;
}

describe('every markup kind drawn, saved and reopened', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'All kinds.pdf');
  const plain = join(profile.home, 'plain.pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(plain, await makePdf({ pages: 2, label: 'Kinds' }));
    writeFileSync(file, await withMarkups(readFileSync(plain), MARKUPS));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  it('draws every kind on screen at two zooms', async () => {
    await user.waitFor(`return ${drawnIds}.length === ${MARKUPS.length}`, 20000);
    await user.shot('markup-kinds-fit');
    await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                      s.value = '1.5'; s.dispatchEvent(new Event('change', { bubbles: true }));`);
    await user.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - 612 * 1.5) < 1`);
    await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
    await user.waitFor(`return ${drawnIds}.includes('a-formfield')`);
    await user.shot('markup-kinds-150');
  });

  it('saves every kind so that other viewers show it, and reopens the same list', async () => {
    await user.mouse(['mousemove', 700, 400], ['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved All kinds.pdf')`, 20000);
    const savedList = () =>
      JSON.parse(execFileSync('qpdf', ['--show-attachment=vexlit-annotations.json', file], { encoding: 'utf8' })).annots;
    // The legend lists the page's markups as they stand, so it is the one record the opening may have renewed.
    const saved = savedList();
    assert.deepEqual(saved.map((m) => m.id), MARKUPS.map((m) => m.id));

    const before = darkPixelsPerCell(plain);
    const after = darkPixelsPerCell(file);
    const unseen = MARKUPS.filter((m) => after.get(m.id) - before.get(m.id) < 3).map((m) => m.id);
    // The calibration line is a working aid that saved copies leave out.
    assert.deepEqual(unseen, ['a-scale']);

    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    // The view reopens where it was left: each page is brought into view to read its markups.
    const shown = new Set();
    for (const page of [1, 2]) {
      const expected = MARKUPS.filter((m) => m.page === page).length;
      await user.waitFor(`document.querySelector('.pdf-page[data-page-number="${page}"]')?.scrollIntoView({ block: 'start' });
        return document.querySelectorAll('.pdf-page[data-page-number="${page}"] svg.page-markups [data-annot-id]').length === ${expected}`, 20000);
      for (const id of await user.state(`return [...document.querySelectorAll('.pdf-page[data-page-number="${page}"] svg.page-markups [data-annot-id]')].map((g) => g.dataset.annotId)`)) shown.add(id);
    }
    assert.deepEqual([...shown].sort(), MARKUPS.map((m) => m.id).sort());
    await user.mouse(['mousemove', 700, 400], ['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved All kinds.pdf')`, 20000);
    assert.deepEqual(savedList(), saved);
  });

  it('crops all pages from the crop bar with their markups, and one Ctrl+Z gives them back', async () => {
    // Width over height of each page as shown: Letter is 0.77, the 570 × 610 pt crop 0.93.
    const ratios = `[1, 2].map((n) => { const s = document.querySelector('.pdf-page[data-page-number="' + n + '"]').style;
      return parseFloat(s.width) / parseFloat(s.height); })`;
    const craneX = () => user.state(`return Number(document.querySelector('[data-annot-id="a-crane"] circle')?.getAttribute('cx'))`);
    await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
    await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
    await user.waitFor(`return !!document.querySelector('[data-annot-id="a-crane"]')`);
    const crane = await craneX();
    await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
    await user.click('button[title^="Crop"]');
    await drag(app, await windowPoint(user, 1, 20, 90), await windowPoint(user, 1, 590, 700));
    await user.waitFor(`return !!document.querySelector('[role=toolbar][aria-label=Crop]')`);
    await user.state(`[...document.querySelectorAll('[aria-label=Crop] button')].find((b) => b.textContent === 'All pages').click()`);
    await user.waitFor(`return ${toast} === 'Cropped all pages — Ctrl+Z restores the full pages'`, 20000);
    await user.waitFor(`return ${ratios}.every((r) => Math.abs(r - 570 / 610) < 0.01)`, 20000);
    await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
    // The crop's corner lands within a point of where it was pressed.
    await user.waitFor(`return Math.abs(Number(document.querySelector('[data-annot-id="a-crane"] circle')?.getAttribute('cx')) - ${crane - 20}) < 1.5`, 20000);
    await user.shot('markup-kinds-cropped');

    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return Number(document.querySelector('[data-annot-id="a-crane"] circle')?.getAttribute('cx')) === ${crane}`, 20000);
    await user.waitFor(`return ${ratios}.every((r) => Math.abs(r - 612 / 792) < 0.01)`, 20000);
  });
});
