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
    await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                      s.value = '0.5'; s.dispatchEvent(new Event('change', { bubbles: true }));`);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (page, x, y) => windowPoint(user, page, x, y);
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

  // Brings page n into the view through the page field, as a user types it.
  const goTo = async (n) => {
    await user.state(`const field = ${PAGE_FIELD}; field.focus();
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '${n}');
      field.dispatchEvent(new Event('input', { bubbles: true })); field.blur();`);
    await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="${n}"]');
      return p && p.querySelector('canvas').width > 0`, 20000);
    await user.state(`document.querySelector('.pdf-page[data-page-number="${n}"]').scrollIntoView({ block: 'start' })`);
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

    const done = [];
    for (let step = 0; step < 14; step++) {
      const count = model.pages.length;
      const choice = Math.floor(random() * 8);
      const n = pick(count);
      const page = model.pages[n - 1];
      if (choice <= 1) {
        const id = await drawBox(n, 10 + pick(page.w - 150), 10 + pick(page.h - 100));
        record({ ...model, marks: { ...model.marks, [id]: page.id } });
      } else if (choice === 2 && count > 1) {
        await goTo(n);
        await pressButton('button[title="Delete page(s)"]');
        record({ ...model, pages: model.pages.filter((p) => p !== page) });
      } else if (choice === 3) {
        await goTo(n);
        await pressButton('button[title="Insert blank page after current"]');
        const blank = { id: `blank-${++blanks}`, sheet: '', w: 1224, h: 792 };
        record({ ...model, pages: [...model.pages.slice(0, n), blank, ...model.pages.slice(n)] });
      } else if (choice === 4) {
        await goTo(n);
        await pressButton(`button[title="Rotate 90° ${random() < 0.5 ? 'clockwise' : 'counter-clockwise'}"]`);
        record({ ...model, pages: model.pages.map((p) => (p === page ? { ...p, w: p.h, h: p.w } : p)) });
      } else if (choice === 5) {
        await crop(n, page.w, page.h);
        const kept = { w: 0.6 * page.w, h: 0.6 * page.h };
        record({ ...model, pages: model.pages.map((p) => (p === page ? { ...p, ...kept } : p)) });
      } else if (choice === 6 && past.length > 0) {
        await undo();
        future.push(model);
        model = past.pop();
      } else if (future.length > 0) {
        await redo();
        past.push(model);
        model = future.pop();
      } else continue;
      done.push(choice);
      assert.deepEqual(await shown(view(model)), view(model), `step ${step}`);
    }
    console.error('MIXOPS', JSON.stringify(done));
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

    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Mix.pdf')`, 30000);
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
