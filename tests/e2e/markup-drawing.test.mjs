import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, doubleClick, drag, hover, pageFrame, press, windowPoint } from './lib/gestures.mjs';
import { CELL, cell, MARKUPS, PNG, RED } from './lib/markupKinds.mjs';
import { makePdf, withMarkups } from './lib/pdfs.mjs';
import { screenGray } from './lib/renders.mjs';
import { userOf } from './lib/ui.mjs';

const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const group = (id) => `document.querySelector('[data-annot-id="${id}"]')`;
const ESCAPE = '\uE00C';

// What the overlay draws on purpose where the saved page shows something else.
const DRAWN_DIFFERENTLY = {
  scale: 'the calibration line is a working aid: the window shows it, saved copies never do',
  formfield: 'form fields are drawn by the form layers beneath the markups, and saved as widgets',
  note: 'a note shows its text on screen only in its editor; the saved page prints it beside the icon',
};
// Screen pills keep their size on screen at every zoom; the saved page's pills keep theirs on the page.
const SCREEN_PILLS = new Set(['measure', 'crane']);
const MIN_OVERLAP = 0.8;
const SLACK_PX = 2;
const INK = 230;

/** The page as poppler draws it, in grey at `scale` pixels a point. */
function rendered(file, page, scale) {
  const folder = mkdtempSync(join(tmpdir(), 'drawing-'));
  try {
    execFileSync('pdftoppm', ['-gray', '-r', String(72 * scale), '-singlefile', '-f', String(page), '-l', String(page),
      file, join(folder, 'p')]);
    return screenGray(execFileSync('convert', [join(folder, 'p.pgm'), 'png:-']));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The inked pixels of a box of an image, as a set of "x,y" relative to the box's corner. */
function inked(image, left, top, w, h, except = null) {
  const ink = new Set();
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = (top + y) * image.width + left + x;
      if (image.pixels[i] < INK && !except?.has(`${x},${y}`)) ink.add(`${x},${y}`);
    }
  }
  return ink;
}

/** How much of each set lies within the slack of the other: the smaller of the two shares. */
function overlap(a, b) {
  const near = (set, key) => {
    const [x, y] = key.split(',').map(Number);
    for (let dy = -SLACK_PX; dy <= SLACK_PX; dy++) {
      for (let dx = -SLACK_PX; dx <= SLACK_PX; dx++) if (set.has(`${x + dx},${y + dy}`)) return true;
    }
    return false;
  };
  const share = (from, to) => (from.size === 0 ? 1 : [...from].filter((k) => near(to, k)).length / from.size);
  return Math.min(share(a, b), share(b, a));
}

const words = (text) => text.split(/\s+/).filter(Boolean).sort();

describe('what the window draws is what is saved', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Every kind.pdf');
  const plain = join(profile.home, 'plain.pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(plain, await makePdf({ pages: 2, label: 'Kinds' }));
    writeFileSync(file, await withMarkups(readFileSync(plain), MARKUPS));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return document.querySelectorAll('svg.page-markups [data-annot-id]').length === ${MARKUPS.length}`, 20000);
    await user.mouse(['mousemove', 700, 400], ['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Every kind.pdf')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  // A page drawn in full at the current zoom: its canvas has the page's size and its text layer is filled,
  // which happens only once the picture's draw has ended.
  const drawnAtZoom = (page) => `(() => {
    const p = document.querySelector('.pdf-page[data-page-number="${page}"]');
    const canvas = p?.querySelector('canvas');
    return !!canvas && Math.abs(canvas.width / devicePixelRatio - p.getBoundingClientRect().width) < 2
      && p.querySelector('.textLayer').childElementCount > 0;
  })()`;
  // The view as painted, in grey: the compositor may still be showing an older frame after a large repaint (a new
  // zoom), so the shot is taken again after each paint until two in a row agree within the view. What the rest of
  // the window does meanwhile (a caret, a hover's fade) does not matter here.
  const settledView = async (view) => {
    const rows = [Math.max(0, Math.floor(view.top)), Math.ceil(view.bottom)];
    const columns = [Math.max(0, Math.floor(view.left)), Math.ceil(view.right)];
    const differs = (a, b) => {
      for (let y = rows[0]; y < Math.min(rows[1], a.height); y++) {
        for (let x = columns[0]; x < Math.min(columns[1], a.width); x++) {
          if (a.pixels[y * a.width + x] !== b.pixels[y * b.width + x]) return `${x},${y}`;
        }
      }
      return null;
    };
    let last = null;
    let difference = null;
    for (let attempt = 0; attempt < 20; attempt++) {
      await app.session.afterPaint();
      const shot = screenGray(await app.session.screenshot());
      if (last && !(difference = differs(shot, last))) return shot;
      last = shot;
    }
    throw new Error(`the view kept changing (last at ${difference})`);
  };

  it('draws every kind over the pixels the saved page inks, at two zooms', async () => {
    const failures = [];
    for (const zoom of ['1', '1.5']) {
      await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                        s.value = '${zoom}'; s.dispatchEvent(new Event('change', { bubbles: true }));`);
      await user.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - 612 * ${zoom}) < 1`);
      const left = new Set(MARKUPS.map((m) => m.id));
      for (const page of [1, 2]) {
        const saved = rendered(file, page, Number(zoom));
        const blank = rendered(plain, page, Number(zoom));
        for (const [i, markup] of MARKUPS.entries()) {
          const c = cell(i);
          if (c.page !== page || !left.has(markup.id)) continue;
          // The cell brought to the top of the view.
          await user.state(`const page = document.querySelector('.pdf-page[data-page-number="${page}"]');
            let view = page.parentElement;
            while (view && view.scrollHeight <= view.clientHeight) view = view.parentElement;
            const r = view.getBoundingClientRect();
            const s = page.getBoundingClientRect().width / 612;
            view.scrollTop += page.getBoundingClientRect().top + ${c.y - 10} * s - r.top;`);
          await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="${page}"] [data-annot-id="${markup.id}"]')
                              || ${markup.type === 'formfield'}`);
          // The page's own picture hidden, so that the overlay shows alone: its draw at this zoom shows it again
          // when it ends, so that must have ended first.
          await user.waitFor(`return ${drawnAtZoom(page)}`, 20000);
          await user.state(`for (const canvas of document.querySelectorAll('.pdf-page canvas')) canvas.style.visibility = 'hidden';`);
          const view = await user.state(`const page = document.querySelector('.pdf-page[data-page-number="${page}"]');
            let view = page.parentElement;
            while (view && view.scrollHeight <= view.clientHeight) view = view.parentElement;
            const r = view.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };`);
          const shot = await settledView(view);
          const frame = await pageFrame(user, page);
          for (const [k, other] of MARKUPS.entries()) {
            const oc = cell(k);
            if (oc.page !== page || !left.has(other.id)) continue;
            const box = { x: Math.round(oc.x * frame.scale), y: Math.round(oc.y * frame.scale),
              w: Math.round(CELL.w * frame.scale), h: Math.round(CELL.h * frame.scale) };
            const sx = Math.round(frame.left) + box.x;
            const sy = Math.round(frame.top) + box.y;
            if (sy < view.top || sy + box.h > view.bottom || sx < view.left || sx + box.w > view.right) continue;
            left.delete(other.id);
            const pageInk = inked(blank, box.x, box.y, box.w, box.h);
            const onScreen = inked(shot, sx, sy, box.w, box.h, pageInk);
            const inFile = inked(saved, box.x, box.y, box.w, box.h, pageInk);
            const share = overlap(onScreen, inFile);
            console.log(`${other.type} at ${zoom}: overlap ${share.toFixed(3)} (${onScreen.size} px on screen, ${inFile.size} in the file)`);
            const excused = DRAWN_DIFFERENTLY[other.type] || (zoom !== '1' && SCREEN_PILLS.has(other.type));
            if (!excused && share < MIN_OVERLAP) failures.push(`${other.type} at ${zoom}: ${share.toFixed(3)}`);
          }
        }
      }
      await user.shot(`markup-drawing-${zoom}`);
      assert.deepEqual([...left], [], `every cell seen at ${zoom}`);
    }
    assert.deepEqual(failures, []);
  });

  it('shows the words on screen that the saved page holds', async () => {
    const mismatched = [];
    const textIn = (pdf, c) => execFileSync('pdftotext', ['-f', String(c.page), '-l', String(c.page), '-r', '72',
      '-x', String(c.x), '-y', String(c.y), '-W', String(CELL.w), '-H', String(CELL.h), pdf, '-'], { encoding: 'utf8' });
    for (const [i, markup] of MARKUPS.entries()) {
      if (DRAWN_DIFFERENTLY[markup.type]) continue;
      const c = cell(i);
      // The page's own words that reach into the cell are no markup's.
      const inFile = words(textIn(file, c));
      for (const word of words(textIn(plain, c))) inFile.splice(inFile.indexOf(word), 1);
      const onScreen = words(await user.state(`const g = ${group(markup.id)};
        return g ? [...g.querySelectorAll('text')].map((t) => t.textContent).join(' ') : ''`));
      if (inFile.join(' ') !== onScreen.join(' ')) {
        mismatched.push(`${markup.type}: screen "${onScreen.join(' ')}", file "${inFile.join(' ')}"`);
      }
    }
    assert.deepEqual(mismatched, []);
  });
});

describe('measuring, the scale line and the panel in the real window', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Site plan.pdf');
  let app;
  let user;
  const at = (page, x, y) => windowPoint(user, page, x, y);

  before(async () => {
    // Page 1 from Ghostscript, not calibrated; page 2 ours, with a scale line.
    const gsPage = join(profile.home, 'gs.pdf');
    const ours = join(profile.home, 'ours.pdf');
    const joined = join(profile.home, 'joined.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', gsPage,
      '-c', '/Helvetica findfont 16 scalefont setfont', '72 740 moveto (Level two slab layout) show showpage']);
    writeFileSync(ours, await makePdf({ pages: 1 }));
    execFileSync('qpdf', ['--empty', '--pages', gsPage, ours, '--', joined]);
    const base = { color: RED, opacity: 1 };
    writeFileSync(file, await withMarkups(readFileSync(joined), [
      { ...base, id: 'm-open', page: 1, type: 'measure', points: [100, 200, 300, 200], strokeWidth: 2 },
      { ...base, id: 'c-box', page: 1, type: 'callout', x: 100, y: 300, w: 80, h: 50, shape: 'box', label: 'GATE',
        labelDx: 0, labelDy: 0, strokeWidth: 2 },
      // As saved: a legend lists its page's labelled markups.
      { ...base, id: 'lg', page: 1, type: 'legend', x: 380, y: 100, w: 120, h: 44, entries: [{ label: 'GATE', color: RED }] },
      { ...base, id: 'sig', page: 1, type: 'signature', x: 100, y: 500, w: 90, h: 40, imageData: PNG,
        dateText: '12/17/2026' },
      { ...base, id: 'sc', page: 2, type: 'scale', x1: 100, y1: 300, x2: 300, y2: 300, realLength: 20, unit: 'ft' },
    ]));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && !!${group('sig')}`, 20000);
    await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
  });
  after(async () => {
    await app?.stop();
  });

  it('reads the legend, the signature date and how to set the scale, and opens the calibration from the pill', async () => {
    // The legend draws its entries beside their swatches.
    await user.waitFor(`return ${group('lg')}.textContent === 'LEGEND:GATE'`);
    assert.equal(await user.state(`return ${group('sig')}.textContent`), '12/17/2026');
    const [dateLeft, imageRight] = await user.state(`const g = ${group('sig')};
      return [g.querySelector('text').getBoundingClientRect().left, g.querySelector('image').getBoundingClientRect().right]`);
    assert.ok(dateLeft > imageRight, 'the date stands beside the signature');
    assert.equal(await user.state(`return ${group('m-open')}.textContent`), 'double-click to set scale');
    await user.shot('markup-drawing-uncalibrated');

    const pill = await user.state(`const r = ${group('m-open')}.querySelector('g rect').getBBox();
      return [r.x + r.width / 2, r.y + r.height / 2]`);
    await doubleClick(app, await at(1, ...pill));
    await user.waitFor(`return !!document.querySelector('.calibrate-dialog')`);
    await press(app, ESCAPE);
    await user.waitFor(`return !document.querySelector('.calibrate-dialog')`);
  });

  it('keeps a callout joined to its pill dragged away', async () => {
    assert.equal(await user.state(`return ${group('c-box')}.querySelectorAll('line').length`), 0, 'a pill on its box needs no line');
    await drag(app, await at(1, 140, 325), await at(1, 300, 420), { steps: 10 });
    await user.waitFor(`return ${group('c-box')}.querySelectorAll('line').length === 1`);
    const line = await user.state(`const l = ${group('c-box')}.querySelector('line');
      return ['x1', 'y1', 'x2', 'y2'].map((a) => Number(l.getAttribute(a)))`);
    // From the box's centre to where the pill was dropped, within a pointer step.
    assert.deepEqual(line.slice(0, 2), [140, 325]);
    assert.ok(Math.abs(line[2] - 300) < 2 && Math.abs(line[3] - 420) < 2, `the pill's end ${line}`);
    await user.shot('markup-drawing-callout');
  });

  it('shows the readout beside the pointer while measuring', async () => {
    await user.click('.markup-panel button[data-tool="measure"]');
    await click(app, await at(1, 100, 650));
    for (const [x, y] of [[250, 640], [400, 700]]) {
      const to = await at(1, x, y);
      await hover(app, to);
      // Its box 14 px right of the pointer and its bottom 16 px above it, reading what the line will be.
      const [ex, ey] = [x + 14 / to.scale, y - 38 / to.scale];
      await user.waitFor(`const r = document.querySelector('.measure-readout');
        const [tx, ty] = (r?.getAttribute('transform').match(/-?[\\d.]+/g) ?? []).map(Number);
        return r?.textContent === 'reference line' && Math.abs(tx - ${ex}) < 1.5 && Math.abs(ty - ${ey}) < 1.5`);
    }
    await user.shot('markup-drawing-readout');
    await press(app, ESCAPE);
    await user.waitFor(`return !document.querySelector('.measure-readout')`);
    await press(app, ESCAPE);
  });

  it('hides and shows the page scale line from the panel', async () => {
    await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
    await user.waitFor(`return !!${group('sc')}`);
    const button = `[...document.querySelectorAll('.markup-panel button')].find((b) => b.textContent === 'Page scale line')`;
    assert.match(await user.state(`return ${button}.title`), /^Hide the page-scale reference line/);
    const centre = await user.state(`const r = ${button}.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }`);
    await click(app, centre);
    await user.waitFor(`return !${group('sc')} && ${button}.title === 'Show the page-scale reference line'`);
    await user.shot('markup-drawing-scale-hidden');
    await click(app, centre);
    await user.waitFor(`return !!${group('sc')} && ${group('sc')}.textContent === 'scale: 20 ft'`);
  });

  it('switches the panel between markup and forms from its header', async () => {
    const modeButton = (label) => `[...document.querySelectorAll('.markup-panel header button')].find((b) => b.textContent === '${label}')`;
    const centreOf = (label) => user.state(`const r = ${modeButton(label)}.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }`);
    await click(app, await centreOf('Forms'));
    await user.waitFor(`return document.querySelector('.markup-panel').getAttribute('aria-label') === 'Form builder'
                        && ${modeButton('Forms')}.getAttribute('aria-pressed') === 'true'`);
    await user.shot('markup-drawing-forms');
    await click(app, await centreOf('Markup'));
    await user.waitFor(`return document.querySelector('.markup-panel').getAttribute('aria-label') === 'Markup tools'
                        && !!document.querySelector('.markup-panel button[data-tool="measure"]')`);
  });
});
