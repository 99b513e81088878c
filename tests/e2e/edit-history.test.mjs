import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, CONTROL, drag, press, windowPoint } from './lib/gestures.mjs';
import { withMarkups } from './lib/pdfs.mjs';
import { pause, userOf } from './lib/ui.mjs';

const RED = '#e5484d';
const SHEETS = Array.from({ length: 12 }, (_, i) => `A-${101 + i}`);
const PAGE_FIELD = `document.querySelector('input[aria-label="Page number"]')`;
const IDLE = `![...document.querySelectorAll('span')].some((s) => s.textContent.trim() === 'Working…')`;
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const tool = (id) => `.markup-panel button[data-tool="${id}"]`;
const thumb = (n) => `[data-thumbnail="${n}"]`;

// A set of 1224 × 792 sheets from Ghostscript, each with its number in the middle, where a crop of the middle keeps it.
function drawingSet(file) {
  const pages = SHEETS.map((sheet) => `/Helvetica findfont 90 scalefont setfont 470 370 moveto (${sheet}) show showpage`);
  execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=1224', '-dDEVICEHEIGHTPOINTS=792', '-o', file,
    '-c', ...pages]);
}

function savedMarkups(file) {
  const json = execFileSync('qpdf', ['--show-attachment=vexlit-annotations.json', file], { encoding: 'utf8' });
  return JSON.parse(json).annots;
}

const sheetsOf = (file) => {
  const count = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  return Array.from({ length: count }, (_, i) => {
    const text = execFileSync('pdftotext', ['-f', String(i + 1), '-l', String(i + 1), file, '-'], { encoding: 'utf8' });
    return /A-1\d\d/.exec(text)?.[0] ?? '';
  });
};

// A page of poppler's render at 36 dpi, with or without the annotations: width, height, RGB bytes.
function render(file, page, { annotations = true, dpi = 36 } = {}) {
  const ppm = execFileSync('pdftoppm', ['-r', String(dpi), '-f', String(page), '-l', String(page),
    ...(annotations ? [] : ['-hide-annotations']), file], { maxBuffer: 1 << 27 });
  const header = ppm.subarray(0, 30).toString('latin1').split(/\s+/);
  const start = ppm.indexOf('\n', ppm.indexOf('\n', ppm.indexOf('\n') + 1) + 1) + 1;
  return { width: Number(header[1]), height: Number(header[2]), data: ppm.subarray(start), dpi };
}

const isRed = (image, i) => image.data[i] > 180 && image.data[i + 1] < 120 && image.data[i + 2] < 120;

/** Red pixels of the render within a box of page points. */
function redIn(image, box) {
  const k = image.dpi / 72;
  let red = 0;
  for (let y = Math.max(0, Math.floor(box.y * k)); y < Math.min(image.height, Math.ceil((box.y + box.h) * k)); y++) {
    for (let x = Math.max(0, Math.floor(box.x * k)); x < Math.min(image.width, Math.ceil((box.x + box.w) * k)); x++) {
      if (isRed(image, 3 * (y * image.width + x))) red++;
    }
  }
  return red;
}

/** The seeded generator the mix is drawn from, so a failing run can be played again. */
function seeded(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

describe('one edit history for page and markup edits', () => {
  const profile = makeProfile();
  const set = join(profile.home, 'Set.pdf');
  const mix = join(profile.home, 'Mix.pdf');
  let app;
  let user;

  before(async () => {
    const plain = join(profile.home, 'plain.pdf');
    drawingSet(plain);
    writeFileSync(set, await withMarkups(readFileSync(plain), [
      { id: 'a-cloud', page: 3, type: 'cloudshape', color: RED, opacity: 1, x: 200, y: 150, w: 300, h: 200, strokeWidth: 3 },
    ]));
    writeFileSync(mix, readFileSync(plain));
    app = await RunningApp.start({ profile, args: [set, mix] });
    user = await userOf(app);
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 2 && !!document.querySelector('.markup-panel')
                        && !!document.querySelector('.pdf-page')`, 20000);
    await showTab(set);
    await halfSize();
  });
  after(async () => {
    await app?.stop();
  });

  const at = (page, x, y) => windowPoint(user, page, x, y);
  // At 50 % a sheet, turned or not, is whole in the view.
  const halfSize = () => user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
    s.value = '0.5'; s.dispatchEvent(new Event('change', { bubbles: true }));`);
  const showTab = async (path) => {
    await pressButton(`[role=tab][title="${path}"]`);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.title === ${JSON.stringify(path)}`);
  };
  const undo = () => press(app, 'z', [CONTROL]);
  const redo = () => press(app, 'y', [CONTROL]);
  const pageCount = () => user.state(`return Number(${PAGE_FIELD}.nextElementSibling.textContent.slice(3))`);
  const choose = async (id) => {
    await user.click(tool(id));
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool(id))}).getAttribute('aria-pressed') === 'true'`);
  };
  const idle = () => user.waitFor(`return ${IDLE}`, 20000);
  const pressButton = async (css) => click(app, await user.centre(css));

  // Brings page n into the view through the page field, as a user types it; answers the page the toolbar's page
  // edits then act on (the last page is not the current one when the view cannot scroll it up).
  const goTo = async (n) => {
    await user.state(`const field = ${PAGE_FIELD}; field.focus();
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '${n}');
      field.dispatchEvent(new Event('input', { bubbles: true })); field.blur();`);
    await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="${n}"]');
      return p && p.querySelector('canvas').width > 0`, 20000);
    // Whole in view, the last page too: a page at 50 % is shorter than the view.
    await user.state(`document.querySelector('.pdf-page[data-page-number="${n}"]').scrollIntoView({ block: 'center' })`);
    await pause(150);
    return Number(await user.state(`return ${PAGE_FIELD}.value`));
  };

  /**
   * What the window shows of every page: its sheet number (blank for an inserted page), whether it is
   * wider than high, and the markups on it. `expected` says which pages are blank, so a sheet's text is waited for.
   */
  const shown = async (expected) => {
    await idle();
    const count = await pageCount();
    const pages = [];
    for (let n = 1; n <= count; n++) {
      await goTo(n);
      const sheet = expected?.[n - 1]?.sheet;
      if (sheet) {
        await user.waitFor(`return document.querySelector('.pdf-page[data-page-number="${n}"] .textLayer').textContent.length > 0`, 5000)
          .catch(() => undefined);
      }
      pages.push(await user.state(`const p = document.querySelector('.pdf-page[data-page-number="${n}"]');
        return { sheet: /A-1\\d\\d/.exec(p.querySelector('.textLayer').textContent)?.[0] ?? '',
                 wide: p.offsetWidth > p.offsetHeight,
                 markups: [...p.querySelectorAll('.markup-layer > [data-annot-id]')].map((g) => g.dataset.annotId).sort() };`));
    }
    return pages;
  };

  const markupIds = (n) => user.state(`return [...document.querySelectorAll('.pdf-page[data-page-number="${n}"] .markup-layer > [data-annot-id]')]
    .map((g) => g.dataset.annotId)`);

  /** Draws a box with the rectangle tool on page n; answers the new markup's id. */
  const drawBox = async (n, x, y) => {
    await goTo(n);
    const before = await markupIds(n);
    await choose('rect');
    await drag(app, await at(n, x, y), await at(n, x + 120, y + 80));
    await user.waitFor(`return document.querySelectorAll('.pdf-page[data-page-number="${n}"] .markup-layer > [data-annot-id]').length === ${before.length + 1}`);
    await choose('select');
    await press(app, '\uE00C'); // Escape: nothing stays selected
    return (await markupIds(n)).find((id) => !before.includes(id));
  };

  /** Drags page `from`'s thumbnail onto page `to`'s. */
  const dragThumb = async (from, to) => {
    await user.state(`document.querySelector('${thumb(from)}').scrollIntoView({ block: 'nearest' })`);
    const start = await user.centre(thumb(from));
    const end = await user.centre(thumb(to));
    await drag(app, { x: Math.round(start.x), y: Math.round(start.y) },
      { x: Math.round(end.x), y: Math.round(end.y + end.h * 0.3) }, { steps: 12 });
  };

  /** Crops page n, shown w × h, to its middle 60 %. */
  const crop = async (n, w, h) => {
    await goTo(n);
    await user.click('button[title^="Crop"]');
    await drag(app, await at(n, 0.2 * w, 0.2 * h), await at(n, 0.8 * w, 0.8 * h));
    await user.waitFor(`return !!document.querySelector('[role=toolbar][aria-label=Crop]')`);
    await user.state(`[...document.querySelectorAll('[aria-label=Crop] button')].find((b) => b.textContent === 'Crop page').click()`);
    await user.waitFor(`return ${toast} === 'Page cropped — Ctrl+Z restores the full page'`, 20000);
  };

  const start = SHEETS.map((sheet) => ({ sheet, wide: true, markups: sheet === 'A-103' ? ['a-cloud'] : [] }));

  it('undoes a delete, a thumbnail move and a crop after a drawing, newest first, back to the start', { timeout: 300000 }, async () => {
    await user.waitFor(`return !!document.querySelector('[data-annot-id="a-cloud"]')`, 20000);
    const box = await drawBox(3, 600, 400);
    const drawn = start.map((page) => (page.sheet === 'A-103' ? { ...page, markups: ['a-cloud', box].sort() } : page));
    const withoutTwo = drawn.filter((page) => page.sheet !== 'A-102');

    await goTo(2);
    await pressButton('button[title="Delete page(s)"]');
    await user.waitFor(`return ${PAGE_FIELD}.nextElementSibling.textContent === 'of 11' && ${IDLE}`, 20000);
    // A-103 is now page 2; its thumbnail goes below A-105's, page 4.
    await dragThumb(2, 4);
    const moved = [withoutTwo[0], withoutTwo[2], withoutTwo[3], withoutTwo[1], ...withoutTwo.slice(4)];
    assert.deepEqual(await shown(moved), moved);
    await crop(4, 1224, 792);
    const cropped = await shown(moved);
    assert.deepEqual(cropped.map(({ sheet, markups }) => [sheet, markups]), moved.map(({ sheet, markups }) => [sheet, markups]));
    await user.shot('edit-history-cropped');

    for (const expected of [moved, withoutTwo, drawn, start]) {
      await undo();
      assert.deepEqual(await shown(expected), expected);
    }
    await user.shot('edit-history-back-to-start');
    for (const expected of [drawn, withoutTwo, moved]) {
      await redo();
      assert.deepEqual(await shown(expected), expected);
    }
    // Presses made while the edits run wait their turn.
    await undo();
    await undo();
    assert.deepEqual(await shown(drawn), drawn);
    await undo();
    assert.deepEqual(await shown(start), start);
  });

  it('follows a seeded mix of page and markup edits, undone and redone all the way, and saves each markup on its sheet', { timeout: 600000 }, async () => {
    await showTab(mix);
    await user.waitFor(`return ${PAGE_FIELD}?.nextElementSibling.textContent === 'of 12'`, 20000);
    await halfSize();

    const random = seeded(38);
    const pick = (n) => 1 + Math.floor(random() * n);
    let blanks = 0;
    // The test's model: pages in order, each markup on its page's identity, and the states to undo to.
    let model = { pages: SHEETS.map((sheet) => ({ id: sheet, sheet, w: 1224, h: 792 })), marks: {} };
    const past = [];
    let future = [];
    const view = (m) => m.pages.map(({ id, sheet, w, h }) => ({
      sheet, wide: w > h, markups: Object.keys(m.marks).filter((mark) => m.marks[mark] === id).sort(),
    }));
    const record = (next) => {
      past.push(model);
      future = [];
      model = next;
    };

    // Every kind of edit, in a seeded order, each on a seeded page.
    const ops = ['draw', 'draw', 'draw', 'draw', 'move', 'move', 'delete', 'delete', 'insert', 'rotate', 'rotate',
      'crop', 'reorder', 'undo', 'undo', 'redo'].map((op) => [random(), op]).sort(([a], [b]) => a - b).map(([, op]) => op);
    for (const [step, op] of ops.entries()) {
      const count = model.pages.length;
      const n = pick(count);
      const page = model.pages[n - 1];
      const standing = Object.keys(model.marks).filter((id) => model.pages.some((p) => p.id === model.marks[id]));
      if (op === 'draw' || (op === 'move' && standing.length === 0)) {
        const id = await drawBox(n, 10 + pick(page.w - 150), 10 + pick(page.h - 100));
        record({ ...model, marks: { ...model.marks, [id]: page.id } });
      } else if (op === 'move') {
        const id = standing[pick(standing.length) - 1];
        const on = model.pages.findIndex((p) => p.id === model.marks[id]) + 1;
        await goTo(on);
        const [x, y] = await user.state(`const b = document.querySelector('[data-annot-id="${id}"]').getBBox();
          return [b.x + b.width / 2, b.y + b.height / 2]`);
        await drag(app, await at(on, x, y), await at(on, x + 30, y + 20));
        await user.waitFor(`const b = document.querySelector('[data-annot-id="${id}"]').getBBox();
          return Math.abs(b.x + b.width / 2 - ${x + 30}) < 10`);
        await press(app, '\uE00C');
        record({ ...model });
      } else if (op === 'delete' && count > 1) {
        const target = model.pages[(await goTo(n)) - 1];
        await pressButton('button[title="Delete page(s)"]');
        record({ ...model, pages: model.pages.filter((p) => p !== target) });
      } else if (op === 'insert') {
        const at = await goTo(n);
        await pressButton('button[title="Insert blank page after current"]');
        const blank = { id: `blank-${++blanks}`, sheet: '', w: 1224, h: 792 };
        record({ ...model, pages: [...model.pages.slice(0, at), blank, ...model.pages.slice(at)] });
      } else if (op === 'rotate') {
        const target = model.pages[(await goTo(n)) - 1];
        await pressButton(`button[title="Rotate 90° ${random() < 0.5 ? 'clockwise' : 'counter-clockwise'}"]`);
        record({ ...model, pages: model.pages.map((p) => (p === target ? { ...p, w: p.h, h: p.w } : p)) });
      } else if (op === 'crop') {
        await crop(n, page.w, page.h);
        const kept = { w: 0.6 * page.w, h: 0.6 * page.h };
        record({ ...model, pages: model.pages.map((p) => (p === page ? { ...p, ...kept } : p)) });
      } else if (op === 'reorder' && count >= 3) {
        // A thumbnail dropped onto the one two further down takes its place.
        const from = Math.min(n, count - 2);
        await user.state(`document.querySelector('${thumb(from + 2)}')?.scrollIntoView({ block: 'nearest' })`);
        await dragThumb(from, from + 2);
        const pages = [...model.pages];
        pages.splice(from + 1, 0, ...pages.splice(from - 1, 1));
        record({ ...model, pages });
      } else if (op === 'undo' && past.length > 0) {
        await undo();
        future.push(model);
        model = past.pop();
      } else if (op === 'redo' && future.length > 0) {
        await redo();
        past.push(model);
        model = future.pop();
      } else continue;
      assert.deepEqual(await shown(view(model)), view(model), `step ${step}: ${op}`);
    }
    while (future.length > 0) {
      await redo();
      past.push(model);
      model = future.pop();
      assert.deepEqual(await shown(view(model)), view(model));
    }
    const end = model;
    const undone = [];
    while (past.length > 0) {
      await undo();
      undone.push(model);
      model = past.pop();
      assert.deepEqual(await shown(view(model)), view(model));
    }
    while (undone.length > 0) {
      await redo();
      model = undone.pop();
      assert.deepEqual(await shown(view(model)), view(model));
    }
    assert.equal(model, end);

    const status = await user.watchStatus();
    // Sent to the web view itself, as undo and redo are, not through the X server's focus.
    await press(app, 's', [CONTROL]);
    await status.shown('Saved Mix.pdf', 30000);
    const sheets = sheetsOf(mix);
    assert.deepEqual(sheets, model.pages.map((p) => p.sheet));
    const saved = savedMarkups(mix);
    const kept = new Set(model.pages.map((p) => p.id));
    const standing = Object.keys(model.marks).filter((id) => kept.has(model.marks[id]));
    assert.deepEqual(saved.map((m) => m.id).sort(), standing.sort());
    for (const markup of saved) {
      assert.equal(model.pages[markup.page - 1].id, model.marks[markup.id], `${markup.id} on its sheet`);
    }
    // Poppler draws each box from its native copy on its own page, and nothing red elsewhere.
    model.pages.forEach((p, i) => {
      const image = render(mix, i + 1);
      const mine = saved.filter((m) => m.page === i + 1);
      for (const m of mine) assert.ok(redIn(image, m) > 0, `${m.id} drawn on page ${i + 1}`);
      if (mine.length === 0) assert.equal(redIn(image, { x: 0, y: 0, w: 2000, h: 2000 }), 0, `page ${i + 1} bare`);
    });
  });
});

describe('markups turning with their page', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Arch D.pdf');
  const [W, H] = [2592, 1728];
  // Words drawn by Ghostscript (PostScript points, y up), each under one markup.
  const WORDS = [['DOOR', 300, 1300], ['PUMP', 1200, 1300], ['GRID', 300, 500], ['VALVE', 1230, 560], ['STAIR', 2000, 1300]];
  const MARKUPS = [
    { id: 'a-cloud', page: 1, type: 'cloudshape', color: RED, opacity: 1, x: 280, y: 340, w: 300, h: 120, strokeWidth: 3 },
    { id: 'a-callout', page: 1, type: 'callout', color: RED, opacity: 1, x: 1180, y: 340, w: 300, h: 120, shape: 'box',
      label: 'P1', labelDx: 0, labelDy: -110, strokeWidth: 3 },
    { id: 'a-measure', page: 1, type: 'measure', color: RED, opacity: 1, points: [280, 1200, 580, 1200], strokeWidth: 2 },
    { id: 'a-stamp', page: 1, type: 'stamp', color: RED, opacity: 1, x: 1200, y: 1100, w: 320, h: 90, label: 'CHECKED' },
    { id: 'a-ink', page: 1, type: 'ink', color: RED, opacity: 1, points: [1980, 360, 2300, 360, 2300, 450, 1980, 450], strokeWidth: 3 },
  ];
  let app;
  let user;

  before(async () => {
    const plain = join(profile.home, 'plain.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', `-dDEVICEWIDTHPOINTS=${W}`, `-dDEVICEHEIGHTPOINTS=${H}`, '-o', plain,
      '-c', '/Helvetica findfont 80 scalefont setfont', ...WORDS.map(([word, x, y]) => `${x} ${y} moveto (${word}) show`),
      'showpage']);
    writeFileSync(file, await withMarkups(readFileSync(plain), MARKUPS));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('[data-annot-id="a-cloud"]')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  const idle = () => user.waitFor(`return ${IDLE}`, 20000);
  const pressButton = async (css) => click(app, await user.centre(css));
  const wide = () => user.state(`const p = document.querySelector('.pdf-page[data-page-number="1"]'); return !!p && p.offsetWidth > p.offsetHeight`);
  /**
   * The centre of a markup's drawing on screen, in page points. A measure's is its line's: its pill keeps its
   * size on screen and stands upright beside the line, so it does not turn with the page.
   */
  const centreShown = (m) => user.state(`const g = document.querySelector('[data-annot-id="${m.id}"]');
    const b = (${m.type === 'measure'} ? g.querySelector('polyline') : g).getBBox();
    return [b.x + b.width / 2, b.y + b.height / 2]`);
  const boundsOf = (m) => {
    if (!m.points) return m;
    const xs = m.points.filter((_, i) => i % 2 === 0);
    const ys = m.points.filter((_, i) => i % 2 === 1);
    return { x: Math.min(...xs), y: Math.min(...ys), w: Math.max(...xs) - Math.min(...xs), h: Math.max(...ys) - Math.min(...ys) };
  };
  const centreOf = (m) => {
    const b = boundsOf(m);
    return [b.x + b.w / 2, b.y + b.h / 2];
  };
  // Where a point of the page lands when it turns a quarter, clockwise or not.
  const turned = ([x, y], clockwise) => (clockwise ? [H - y, x] : [y, W - x]);
  const near = (a, b, slack = 12) => Math.abs(a[0] - b[0]) < slack && Math.abs(a[1] - b[1]) < slack;
  const save = async () => {
    const before = readFileSync(file);
    const status = await user.watchStatus();
    await press(app, 's', [CONTROL]);
    await status.shown('Saved Arch D.pdf', 30000);
    for (let waited = 0; readFileSync(file).equals(before); waited += 100) {
      assert.ok(waited < 20000, 'the file was written');
      await pause(100);
    }
  };

  /**
   * Compares the drawing under each markup of the turned file with the drawing under it before, turned the same
   * way: a 120 pt square about each markup's centre, from poppler's render without the annotations.
   */
  const sameContent = (beforeFile, beforeList, afterFile, afterList, clockwise) => {
    const S = 120;
    const a0 = render(beforeFile, 1, { annotations: false });
    const a1 = render(afterFile, 1, { annotations: false });
    const k = a0.dpi / 72;
    const n = Math.round(S * k);
    const grey = (image, x, y) => image.data[3 * (y * image.width + x)];
    for (const m of beforeList) {
      const [bx, by] = centreOf(m).map((v) => Math.round(v * k - n / 2));
      const [ax, ay] = centreOf(afterList.find((other) => other.id === m.id)).map((v) => Math.round(v * k - n / 2));
      // A pixel of rounding either way is allowed.
      let ink = 0;
      let best = Infinity;
      for (const [dx, dy] of [-1, 0, 1].flatMap((dx) => [-1, 0, 1].map((dy) => [dx, dy]))) {
        let diff = 0;
        ink = 0;
        for (let y = 0; y < n; y++) {
          for (let x = 0; x < n; x++) {
            const [sx, sy] = clockwise ? [y, n - 1 - x] : [n - 1 - y, x];
            const was = grey(a0, bx + sx, by + sy);
            diff += Math.abs(grey(a1, ax + dx + x, ay + dy + y) - was);
            if (was < 128) ink++;
          }
        }
        best = Math.min(best, diff / (n * n));
      }
      assert.ok(ink > 50, `${m.id} lies over drawing content`);
      assert.ok(best < 12, `${m.id}: the content under it differs by ${best}`);
    }
  };

  for (const clockwise of [true, false]) {
    it(`turns every markup with a page rotated ${clockwise ? 'clockwise' : 'counter-clockwise'}, on screen, in the thumbnail and in the saved file`, { timeout: 300000 }, async () => {
      const starts = Object.fromEntries(await Promise.all(MARKUPS.map(async (m) => [m.id, await centreShown(m)])));
      const original = join(profile.home, 'original.pdf');
      writeFileSync(original, readFileSync(file));
      const originalList = savedMarkups(original);
      await pressButton(`button[title="Rotate 90° ${clockwise ? 'clockwise' : 'counter-clockwise'}"]`);
      await idle();
      await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="1"]'); return !!p && p.offsetWidth < p.offsetHeight`, 20000);
      for (const m of MARKUPS) {
        assert.ok(near(await centreShown(m), turned(starts[m.id], clockwise)), `${m.id} turned on screen`);
      }
      // The thumbnail shows the turned sheet with its five markups.
      await user.waitFor(`const t = document.querySelector('[data-thumbnail="1"] canvas')?.getBoundingClientRect();
        return t && t.width < t.height && document.querySelector('[data-thumbnail="1"] svg')?.childElementCount === 5`, 20000);
      await user.shot(`edit-history-turned-${clockwise ? 'cw' : 'ccw'}`);
      await save();
      const turnedFile = join(profile.home, `turned-${clockwise}.pdf`);
      writeFileSync(turnedFile, readFileSync(file));
      const turnedList = savedMarkups(turnedFile);
      sameContent(original, originalList, turnedFile, turnedList, clockwise);
      // Poppler draws each native copy over its content too.
      const image = render(turnedFile, 1);
      for (const m of turnedList) {
        const { x, y, w, h } = boundsOf(m);
        assert.ok(redIn(image, { x: x - 6, y: y - 6, w: w + 12, h: h + 12 }) > 0, `${m.id} drawn where it lies`);
      }

      // One Ctrl+Z turns page and markups back, Ctrl+Y again, and back once more.
      for (const [key, back] of [['z', true], ['y', false], ['z', true]]) {
        await press(app, key, [CONTROL]);
        await idle();
        await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="1"]'); return !!p && (p.offsetWidth > p.offsetHeight) === ${back}`, 20000);
        for (const m of MARKUPS) {
          const expected = back ? starts[m.id] : turned(starts[m.id], clockwise);
          assert.ok(near(await centreShown(m), expected), `${m.id} after Ctrl+${key.toUpperCase()}`);
        }
      }
      await save();
    });
  }

  it('undoes a rotation after a box was drawn on the turned page, box first', { timeout: 300000 }, async () => {
    const starts = Object.fromEntries(await Promise.all(MARKUPS.map(async (m) => [m.id, await centreShown(m)])));
    await pressButton('button[title="Rotate 90° clockwise"]');
    await idle();
    await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="1"]'); return !!p && p.offsetWidth < p.offsetHeight`, 20000);
    await user.click(tool('rect'));
    await drag(app, await windowPoint(user, 1, 400, 700), await windowPoint(user, 1, 600, 800));
    await user.waitFor(`return document.querySelectorAll('.markup-layer > [data-annot-id]').length === 6`);
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return document.querySelectorAll('.markup-layer > [data-annot-id]').length === 5`);
    assert.equal(await wide(), false, 'the page stays turned');
    await press(app, 'z', [CONTROL]);
    await idle();
    await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="1"]'); return !!p && p.offsetWidth > p.offsetHeight`, 20000);
    for (const m of MARKUPS) assert.ok(near(await centreShown(m), starts[m.id]), `${m.id} back`);
    await user.click(tool('select'));
  });

  it('reopens a turned sheet with its markups where they were saved', { timeout: 120000 }, async () => {
    const turnedFile = join(profile.home, 'turned-true.pdf');
    const list = savedMarkups(turnedFile);
    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [turnedFile] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('[data-annot-id="a-cloud"]')`, 20000);
    assert.equal(await wide(), false);
    for (const m of list) {
      assert.ok(near(await centreShown(m), centreOf(m), m.type === 'callout' ? 80 : 12), `${m.id} where it was saved`);
    }
  });
});
