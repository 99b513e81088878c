import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { PDFDocument, StandardFonts } from './lib/pdflib.mjs';
import { makeDrawingSet, makePdf } from './lib/pdfs.mjs';
import { drag, windowPoint } from './lib/gestures.mjs';
import { choose, pause, userOf } from './lib/ui.mjs';

const PAGE_FIELD = `document.querySelector('input[aria-label="Page number"]')`;
const VIEW = `document.querySelector('[data-document-view]')`;
// The page the navigator shows once it has not changed for half a second.
const restingPage = (app) =>
  app.session.executeAsync(`const done = arguments[0]; let last = null; let since = 0;
    const t = setInterval(() => { const v = ${PAGE_FIELD}.value; if (v !== last) { last = v; since = 0; }
      else if ((since += 50) >= 500) { clearInterval(t); done(Number(v)); } }, 50);`);
// Where a point of the view (window coordinates; the view's middle when not given) lies on page n: the fractions
// across and down the page.
const placeOn = (user, n, point) => user.state(`const v = ${VIEW}.getBoundingClientRect();
  const p = document.querySelector('.pdf-page[data-page-number="${n}"]')?.getBoundingClientRect();
  if (!p) return null;
  const x = ${point ? point.x : `v.left + ${VIEW}.clientWidth / 2`};
  const y = ${point ? point.y : `v.top + ${VIEW}.clientHeight / 2`};
  return { x: (x - p.left) / p.width, y: (y - p.top) / p.height, scale: p.width / 1224 };`);
// Whether page n lies wholly inside the view's visible area.
const wholeInView = (n) => `const view = ${VIEW}; const v = view.getBoundingClientRect();
  const p = document.querySelector('.pdf-page[data-page-number="${n}"]')?.getBoundingClientRect();
  return !!p && p.left >= v.left && p.top >= v.top && p.right <= v.left + view.clientWidth
    && p.bottom <= v.top + view.clientHeight;`;

// A Letter cover followed by an ARCH E and an ARCH D sheet, each with a line of text.
async function packet() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const [w, h, label] of [[612, 792, 'Cover sheet'], [2592, 3456, 'ARCH E sheet'], [2592, 1728, 'ARCH D sheet']]) {
    doc.addPage([w, h]).drawText(label, { x: 72, y: h - 100, size: 24, font });
  }
  return doc.save();
}

// Letter pages shown through a crop box away from the page's origin.
async function cropped() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= 2; i++) {
    const page = doc.addPage([1000, 1200]);
    page.drawText(`Cropped page ${i}`, { x: 400, y: 1000, size: 24, font });
    page.setCropBox(300, 300, 612, 792);
  }
  return doc.save();
}

describe('the document view on large and mixed sets', () => {
  const profile = makeProfile();
  const set = join(profile.home, 'Tower set.pdf');
  const mixed = join(profile.home, 'Packet.pdf');
  const crop = join(profile.home, 'Cropped.pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(set, await makeDrawingSet(Array.from({ length: 300 }, (_, i) => ({ number: `A-${i + 1}` }))));
    writeFileSync(mixed, await packet());
    writeFileSync(crop, await cropped());
    app = await RunningApp.start({ profile, args: [mixed] });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  const openTab = async (path, text) => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', path);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.title === ${JSON.stringify(path)}
      && document.querySelector('.pdf-page .textLayer')?.textContent.includes(${JSON.stringify(text)})`, 30000);
  };

  it('opens a packet of mixed sizes with its Letter cover whole in view, centred in the column', async () => {
    await user.waitFor(`return document.querySelector('.pdf-page[data-page-number="1"] .textLayer')?.textContent.includes('Cover sheet')`, 20000);
    // The real sizes of the ARCH sheets have arrived once the column is wider than the view.
    await user.waitFor(`return ${VIEW}.scrollWidth > ${VIEW}.clientWidth + 100`, 20000);
    await app.session.afterPaint();
    assert.ok(await user.state(wholeInView(1)), 'page 1 is whole in view');
    const centred = await user.state(`const view = ${VIEW}; const v = view.getBoundingClientRect();
      const p = document.querySelector('.pdf-page[data-page-number="1"]').getBoundingClientRect();
      return Math.abs((p.left + p.right) / 2 - (v.left + view.clientWidth / 2));`);
    assert.ok(centred < 2, `page 1 is ${centred} px off the middle`);
    await user.shot('viewer-mixed-packet');
  });

  it('shows the cover whole again when its tab comes back', async () => {
    await openTab(crop, 'Cropped page 1');
    await pause(500);
    assert.ok(await user.state(wholeInView(1)), 'page 1 of the cropped file is whole in view');
    const tab = await user.centre(`[role=tab][title="${mixed}"]`);
    await user.mouse(['mousemove', tab.x - 20, tab.y], ['click', '1']);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.title === ${JSON.stringify(mixed)}
      && !!document.querySelector('.pdf-page[data-page-number="1"]')`);
    await app.session.afterPaint();
    assert.ok(await user.state(wholeInView(1)), 'page 1 of the packet is whole in view');
  });

  it('keeps the sheet and the point at the middle of the view through zooms on a 300-sheet set', async () => {
    await openTab(set, 'Drawing 1');
    const field = await user.centre('input[aria-label="Page number"]');
    await user.mouse(['mousemove', field.x, field.y], ['click', '1']);
    await user.waitFor(`return document.activeElement === ${PAGE_FIELD}`);
    await user.mouse(['key', 'ctrl+a'], ['type', '58'], ['key', 'Return']);
    assert.equal(await restingPage(app), 58);
    // Focus on the document, as after a click on the sheet.
    const sheet = await user.centre('.pdf-page[data-page-number="58"]');
    await user.mouse(['mousemove', sheet.x, sheet.y], ['click', '1']);
    let was = await placeOn(user, 58);
    const zooms = [['key', 'ctrl+equal'], ['key', 'ctrl+equal'], ['key', 'ctrl+equal'], 'Zoom out (Ctrl+-)', 'Zoom in (Ctrl+=)'];
    for (const zoom of zooms) {
      if (typeof zoom === 'string') {
        const button = await user.centre(`button[title="${zoom}"]`);
        await user.mouse(['mousemove', button.x, button.y], ['click', '1']);
      } else {
        await user.mouse(zoom);
      }
      await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="58"]')`);
      assert.equal(await restingPage(app), 58, `after ${zoom}`);
      const now = await placeOn(user, 58);
      assert.notEqual(now.scale.toFixed(3), was.scale.toFixed(3), `${zoom} zoomed`);
      assert.ok(Math.abs(now.x - was.x) < 0.01 && Math.abs(now.y - was.y) < 0.01,
        `${zoom}: the middle of the view moved from ${JSON.stringify(was)} to ${JSON.stringify(now)}`);
      was = now;
    }

    // Ctrl+wheel keeps the point under the pointer.
    const view = await user.centre('[data-document-view]');
    const pointer = { x: view.left + view.w * 0.3, y: view.top + view.h * 0.7 };
    const under = await placeOn(user, 58, pointer);
    await user.mouse(['mousemove', pointer.x, pointer.y], ['keydown', 'ctrl'], ['click', '4'], ['keyup', 'ctrl']);
    await user.waitFor(`return document.querySelector('.pdf-page[data-page-number="58"]')?.getBoundingClientRect().width / 1224
      > ${under.scale * 1.05}`);
    const after = await placeOn(user, 58, pointer);
    assert.ok(Math.abs(after.x - under.x) < 0.01 && Math.abs(after.y - under.y) < 0.01,
      `the point under the pointer moved from ${JSON.stringify(under)} to ${JSON.stringify(after)}`);
    await user.shot('viewer-zoomed-sheet-58');
  });

  it('goes on from the end with a page key pressed straight after End', async () => {
    const view = await user.centre('[data-document-view]');
    await user.mouse(['mousemove', view.x, view.y], ['click', '1'], ['key', 'ctrl+0']);
    await user.mouse(['key', 'End', 'Next']);
    assert.equal(await restingPage(app), 300);
    await user.mouse(['key', 'Home', 'Next']);
    assert.equal(await restingPage(app), 2);
  });

  it('redraws only the sheet an edit turned, leaving the others drawn', async () => {
    const drawn = `[...document.querySelectorAll('.pdf-page')].filter((p) => p.querySelector('canvas').width > 0)`;
    // A fixed zoom: the turned sheet leaves the scale of the others as it was.
    await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                      s.value = '0.5'; s.dispatchEvent(new Event('change', {bubbles: true}));`);
    await user.waitFor(`return ${drawn}.length >= 3 && ${drawn}.every((p) => p.getBoundingClientRect().width === 612)`, 20000);
    await pause(1000);
    // Every width set on a canvas drawn before the edit is a redraw; a redrawn page's new canvas takes the old
    // one's place, so each is known by the page it was on.
    const before = await user.state(`const kept = new Map(${drawn}.map((p) => [p.querySelector('canvas'), p.dataset.pageNumber]));
      window.redrawn = new Set();
      window.redraws = new MutationObserver((records) => { for (const r of records) {
        if (kept.has(r.target)) window.redrawn.add(kept.get(r.target));
      } });
      window.redraws.observe(${VIEW}, { subtree: true, attributes: true, attributeFilter: ['width'] });
      return ${drawn}.map((p) => p.dataset.pageNumber);`);
    const current = await user.state(`return ${PAGE_FIELD}.value`);
    assert.ok(before.includes(current) && before.length >= 3, `drawn before: ${before}`);
    await user.click('button[title="Rotate 90° clockwise"]');
    await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="${current}"]')?.getBoundingClientRect();
                        return !!p && p.height > p.width && ${drawn}.some((d) => d.dataset.pageNumber === '${current}')`, 20000);
    await pause(1000);
    assert.deepEqual(await user.state('window.redraws.disconnect(); return [...window.redrawn]'), [current]);
    const after = await user.state(`return ${drawn}.map((p) => p.dataset.pageNumber)`);
    assert.deepEqual(before.filter((n) => !after.includes(n)), [], 'a sheet drawn before the edit was left blank');
  });

  it('shows a finished picture in place of the old canvas, whose pixels are given back', async () => {
    const current = await user.state(`return ${PAGE_FIELD}.value`);
    const page = `document.querySelector('.pdf-page[data-page-number="${current}"]')`;
    assert.ok(await user.state(`window.oldPicture = ${page}.querySelector('canvas'); return window.oldPicture.width > 0`));
    await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                      s.value = '0.75'; s.dispatchEvent(new Event('change', {bubbles: true}));`);
    await user.waitFor(`const p = ${page}; const c = p?.querySelector('canvas');
      return !!c && c !== window.oldPicture && Math.abs(c.width / devicePixelRatio - p.getBoundingClientRect().width) < 2`, 20000);
    const seen = await user.state(`const old = window.oldPicture;
      const canvas = ${page}.querySelector('canvas');
      const px = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let dark = 0;
      for (let i = 0; i < px.length; i += 4) if (px[i + 3] > 0 && px[i] < 128) dark++;
      return { old: [old.width, old.height, old.isConnected], dark,
        canvases: [...document.querySelectorAll('.pdf-page')].map((p) => p.querySelectorAll('canvas').length) };`);
    assert.deepEqual(seen.old, [0, 0, false], 'the replaced canvas keeps no pixels and leaves the page');
    assert.ok(seen.dark > 100, `the picture put in place shows the sheet's lines (${seen.dark} dark pixels)`);
    assert.ok(seen.canvases.every((n) => n === 1), `canvases per page: ${seen.canvases}`);
  });

  it('places every drawn sheet\'s words where its picture shows them after an edit refits the view', async () => {
    // Each drawn sheet's title as fractions of its page box, or null while the words are out of the layout.
    const words = `Object.fromEntries([...document.querySelectorAll('.pdf-page')].map((p) => {
      const box = p.getBoundingClientRect();
      const layer = p.querySelector('.textLayer');
      const word = [...layer.querySelectorAll('span')].find((s) => s.textContent.startsWith('Drawing'));
      const w = word?.getBoundingClientRect();
      return [p.dataset.pageNumber, !w || getComputedStyle(layer).display === 'none' || w.width === 0 ? null
        : [(w.left - box.left) / box.width, (w.top - box.top) / box.height, w.width / box.width]];
    }))`;
    await user.state(`const s = document.querySelector('select[aria-label="Zoom level"]');
                      s.value = 'fitPage'; s.dispatchEvent(new Event('change', {bubbles: true}));`);
    await user.waitFor(`return Object.values(${words}).filter(Boolean).length >= 2`, 20000);
    await pause(1000);
    const current = await user.state(`return ${PAGE_FIELD}.value`);
    const wide = await user.state(`const p = document.querySelector('.pdf-page[data-page-number="${current}"]').getBoundingClientRect();
                                   return p.width > p.height`);
    const before = Object.fromEntries(Object.entries(await user.state(`return ${words}`)).filter(([n, w]) => w && n !== current));
    assert.ok(Object.keys(before).length >= 1, `sheets with words before: ${Object.keys(before)}`);
    const width = await user.state(`return document.querySelector('.pdf-page[data-page-number="${Object.keys(before)[0]}"]').getBoundingClientRect().width`);
    // The turned sheet is the one fitted: every other sheet is shown at a new scale.
    await user.click('button[title="Rotate 90° clockwise"]');
    await user.waitFor(`const p = document.querySelector('.pdf-page[data-page-number="${current}"]')?.getBoundingClientRect();
      const w = ${words};
      return !!p && (p.width > p.height) !== ${wide} && ${JSON.stringify(Object.keys(before))}.every((n) => w[n])`, 20000);
    const after = await user.state(`return ${words}`);
    const newWidth = await user.state(`return document.querySelector('.pdf-page[data-page-number="${Object.keys(before)[0]}"]').getBoundingClientRect().width`);
    assert.ok(Math.abs(newWidth - width) > 10, `the sheets kept their scale: ${width} → ${newWidth}`);
    for (const [n, [x, y, w]] of Object.entries(before)) {
      const [x2, y2, w2] = after[n];
      assert.ok(Math.abs(x2 - x) < 0.01 && Math.abs(y2 - y) < 0.01 && Math.abs(w2 - w) < 0.01,
        `sheet ${n}'s title moved on its page: ${[x, y, w]} → ${[x2, y2, w2]}`);
    }
  });

  it('lands on the last page when End comes the moment a 1,500-page set shows', async () => {
    // The view snaps page by page only once every page's snap target is there: a jump before that would
    // snap to the nearest page that had one.
    const long = join(profile.home, 'Long set.pdf');
    writeFileSync(long, await makePdf({ pages: 1500 }));
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', long);
    await app.session.executeAsync(`const done = arguments[0];
      const look = () => {
        const view = document.querySelector('[role=tab][aria-selected=true]')?.title === ${JSON.stringify(long)}
          && document.querySelector('.pdf-page[data-page-number="1"]') && ${VIEW};
        if (!view) return requestAnimationFrame(look);
        view.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', code: 'End', bubbles: true }));
        done();
      };
      look();`);
    assert.equal(await restingPage(app), 1500);
    await user.waitFor(`return ${VIEW}.style.scrollSnapType === 'y mandatory'`);
    assert.equal(await restingPage(app), 1500);
  });

  it('loads the fonts of the drawn pages outside the window\'s own document, the edited set\'s too', async () => {
    // pdf.js names the fonts it loads g_d<document>_<font>; one loaded into the window's document restyles it all.
    const fonts = await user.state(`const pdfFonts = (set) => [...set].map((f) => f.family).filter((f) => /^g_d\\d+_/.test(f));
      return { window: pdfFonts(document.fonts),
               frames: [...document.querySelectorAll('iframe')].flatMap((f) => pdfFonts(f.contentDocument.fonts)) };`);
    assert.deepEqual(fonts.window, []);
    assert.ok(fonts.frames.length > 0, 'no page font was loaded at all');
  });
});

// An ARCH D sheet from Ghostscript that takes a while to draw: a large pale photo under a dense hatch, with a red
// block at its top left, a blue one at its bottom right and a title (enough text that it does not look scanned; the
// text layer comes once the picture is drawn).
const DENSE_SHEET = `%!PS
<< /PageSize [2592 1728] >> setpagedevice
/row 13500 string def
0 1 13499 { row exch dup 7 mul 50 mod 200 add put } for
gsave 2592 1728 scale 4500 3000 8 [4500 0 0 -3000 0 3000] { row } false 3 colorimage grestore
0.6 setlinewidth
3 { 0 1 59999 { /i exch def
  i 7 mod 12 div 0.3 add setgray
  newpath i 300 mod 8.5 mul 20 add i 300 idiv 8.4 mul 20 add moveto 6 5 rlineto 3 -4 rlineto stroke
} for } repeat
1 0 0 setrgbcolor 100 1200 400 400 rectfill
0 0 1 setrgbcolor 2092 100 400 400 rectfill
0 setgray /Helvetica findfont 48 scalefont setfont 900 40 moveto (A-501 PARTIAL FLOOR PLAN LEVEL FIVE) show 100 1140 moveto (NORTH) show
showpage
`;
// The blocks as fractions across and down the upright sheet: [left, top, right, bottom].
const BLOCKS = {
  red: [100 / 2592, 128 / 1728, 500 / 2592, 528 / 1728],
  blue: [2092 / 2592, 1228 / 1728, 2492 / 2592, 1628 / 1728],
};
const turnClockwise = ([l, t, r, b]) => [1 - b, l, 1 - t, r];
/** A block's fractions in the part [left, top, right, bottom] of the sheet a crop keeps; null when it is cut away. */
const cropTo = ([l, t, r, b], [cl, ct, cr, cb]) => (r <= cl || l >= cr || b <= ct || t >= cb ? null
  : [(l - cl) / (cr - cl), (t - ct) / (cb - ct), (r - cl) / (cr - cl), (b - ct) / (cb - ct)]);

const isRed = ([r, g, b]) => r > 200 && g < 70 && b < 70;
const isBlue = ([r, g, b]) => b > 200 && r < 70 && g < 70;

/** A screenshot's pixels. */
function pixelsOf(png) {
  const ppm = execFileSync('convert', ['png:-', 'ppm:-'], { input: png, maxBuffer: 1 << 26 });
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
  const width = Number(header[1]);
  return (x, y) => {
    const at = header[0].length + 3 * (y * width + x);
    return [ppm[at], ppm[at + 1], ppm[at + 2]];
  };
}

/** The box of the page in a screenshot: what is lighter than the dark view round it. */
function pageBoxIn(px, view) {
  let [left, top, right, bottom] = [Infinity, Infinity, -Infinity, -Infinity];
  for (let y = Math.ceil(view.top); y < view.bottom; y += 2) {
    for (let x = Math.ceil(view.left); x < view.right; x += 2) {
      if (px(x, y).some((c) => c > 120)) {
        left = Math.min(left, x); right = Math.max(right, x);
        top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  }
  return { left, top, right, bottom, width: right - left, height: bottom - top };
}

/** Pixels of each block's colour inside the page box that lie outside where that block belongs. */
function misplaced(px, box, where) {
  const margin = 0.015;
  const counts = { red: 0, blue: 0 };
  const found = {};
  for (let y = box.top + 2; y < box.bottom - 2; y++) {
    for (let x = box.left + 2; x < box.right - 2; x++) {
      const p = px(x, y);
      const colour = isRed(p) ? 'red' : isBlue(p) ? 'blue' : null;
      if (!colour) continue;
      const u = (x - box.left) / box.width;
      const v = (y - box.top) / box.height;
      const seen = (found[colour] ??= [u, v, u, v]);
      found[colour] = [Math.min(seen[0], u), Math.min(seen[1], v), Math.max(seen[2], u), Math.max(seen[3], v)];
      const home = where[colour];
      if (!home || u < home[0] - margin || v < home[1] - margin || u > home[2] + margin || v > home[3] + margin) {
        counts[colour]++;
      }
    }
  }
  if (counts.red + counts.blue > 0) console.log(`blocks seen at ${JSON.stringify(found)}, placed at ${JSON.stringify(where)}`);
  return counts;
}

describe('a sheet turned or cropped while its new picture is drawn', () => {
  const profile = makeProfile();
  const sheet = join(profile.home, 'Dense sheet.pdf');
  let app;
  let user;
  const page = `document.querySelector('.pdf-page[data-page-number="1"]')`;
  // Whether the page's new picture has been drawn through: its text layer is filled again.
  const pageDrawn = `(() => { const text = ${page}.querySelector('.textLayer');
    return text.childElementCount > 0 && !text.querySelector('[data-before-edit]'); })()`;
  const drawn = () => user.waitFor(`return ${page}?.querySelector('.textLayer')?.textContent.includes('A-501')`, 60000);

  before(async () => {
    const ps = join(profile.home, 'dense.ps');
    writeFileSync(ps, DENSE_SHEET);
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-o', sheet, ps]);
    app = await RunningApp.start({ profile, args: [sheet] });
    user = await userOf(app);
    await drawn();
  });
  after(async () => {
    await app?.stop();
  });

  /**
   * Screenshots from the edit on until the new picture is drawn: in each, every block lies where the box shown
   * puts it (or is not shown yet), judged by the box's shape: `frames` gives the blocks' places for a box as wide
   * for its height as given.
   */
  async function watchEdit(name, edit, frames) {
    await user.state(`${page}.querySelector('.textLayer').firstElementChild?.setAttribute('data-before-edit', '')`);
    const view = await user.state(`const r = ${VIEW}.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.left + ${VIEW}.clientWidth, bottom: r.top + ${VIEW}.clientHeight };`);
    await edit();
    // Taken as fast as they come, judged afterwards; each by the page box it shows.
    const shots = [];
    const until = Date.now() + 60000;
    for (let drawn = false; !drawn;) {
      assert.ok(Date.now() < until, 'the new picture was never drawn');
      const png = await app.session.screenshot();
      drawn = await user.state(`return ${pageDrawn}`);
      shots.push({ png, drawn });
    }
    let before = 0;
    for (const [i, { png, drawn }] of shots.entries()) {
      const px = pixelsOf(png);
      const box = pageBoxIn(px, view);
      const aspect = box.width / box.height;
      const frame = frames.find((f) => Math.abs(f.aspect - aspect) < 0.02);
      if (!frame) writeFileSync(`tests/e2e/artifacts/${name}-unknown.png`, png);
      assert.ok(frame, `shot ${i}: the page shows as ${aspect.toFixed(3)} wide for its height ${JSON.stringify(box)}`);
      const wrong = misplaced(px, box, frame.blocks);
      if (wrong.red + wrong.blue > 0) writeFileSync(`tests/e2e/artifacts/${name}-stretched.png`, png);
      assert.deepEqual(wrong, { red: 0, blue: 0 }, `shot ${i}: pixels of a block away from its place`);
      if (frame.after && !drawn && before++ === 0) writeFileSync(`tests/e2e/artifacts/${name}-meanwhile.png`, png);
    }
    console.log(`${name}: ${before} of ${shots.length} screenshots before the new picture was drawn`);
    assert.ok(before > 0, 'no screenshot came before the new picture was drawn');
    await user.shot(name);
  }

  it('shows the old picture turned with the page, or nothing, until the turned one is drawn', async () => {
    const upright = { aspect: 2592 / 1728, blocks: BLOCKS };
    const turned = { aspect: 1728 / 2592, after: true,
      blocks: { red: turnClockwise(BLOCKS.red), blue: turnClockwise(BLOCKS.blue) } };
    await watchEdit('viewer-dense-turned', () => user.click('button[title="Rotate 90° clockwise"]'), [upright, turned]);
  });

  it('shows the old picture cut as the crop cuts it, or nothing, until the cropped one is drawn', async () => {
    const turnedBlocks = { red: turnClockwise(BLOCKS.red), blue: turnClockwise(BLOCKS.blue) };
    // Across 520..1720 pt and down 10..1300 pt of the turned 1728 × 2592 pt sheet: the red block stays, the blue goes.
    const kept = [520 / 1728, 10 / 2592, 1720 / 1728, 1300 / 2592];
    const turned = { aspect: 1728 / 2592, blocks: turnedBlocks };
    const cropped = { aspect: 1200 / 1290, after: true,
      blocks: { red: cropTo(turnedBlocks.red, kept), blue: cropTo(turnedBlocks.blue, kept) } };
    await user.click('button[title^="Crop"]');
    const from = await windowPoint(user, 1, 520, 10);
    const to = await windowPoint(user, 1, 1720, 1300);
    await drag(app, from, to);
    await user.waitFor(`return !!document.querySelector('[role=toolbar][aria-label=Crop]')`);
    await watchEdit('viewer-dense-cropped', () => user.state(`[...document.querySelectorAll('[aria-label=Crop] button')]
      .find((b) => b.textContent === 'Crop page').click()`), [turned, cropped]);
  });
});
