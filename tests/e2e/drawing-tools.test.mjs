import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, CONTROL, doubleClick, drag, press, SHIFT, windowPoint } from './lib/gestures.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { answer, pause, userOf } from './lib/ui.mjs';

const count = (page) =>
  `Number(document.querySelector('.pdf-page[data-page-number="${page}"] svg.page-markups')?.dataset.markupCount ?? 0)`;
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const tool = (id) => `.markup-panel button[data-tool="${id}"]`;
const editor = `document.querySelector('[data-annot-text-editor]')`;
const labelEditor = `document.querySelector('.label-editor')`;
const lastGroup = (page) =>
  `[...document.querySelectorAll('.pdf-page[data-page-number="${page}"] .markup-layer > [data-annot-id]')].at(-1)`;

// The markup list the program keeps in the file, read back with qpdf.
function savedMarkups(file) {
  const json = execFileSync('qpdf', ['--show-attachment=vexlit-annotations.json', file], { encoding: 'utf8' });
  return JSON.parse(json).annots;
}

// The colour of one point of a page as poppler draws the file, at 72 dpi.
function pixelAt(file, page, xPt, yPt) {
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', String(page), '-l', String(page), file], { maxBuffer: 1 << 24 });
  const header = ppm.subarray(0, 20).toString('latin1').split(/\s+/);
  const width = Number(header[1]);
  const start = ppm.indexOf('\n', ppm.indexOf('\n', ppm.indexOf('\n') + 1) + 1) + 1;
  const at = start + 3 * (Math.round(yPt) * width + Math.round(xPt));
  return [ppm[at], ppm[at + 1], ppm[at + 2]];
}

describe('drawing tools and the markup side panel', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Site walk.pdf');
  let app;
  let user;

  before(async () => {
    // Page 1 from Ghostscript with two lines of text; page 2 ours, empty, for drawing.
    const gsPage = join(profile.home, 'gs.pdf');
    const ours = join(profile.home, 'ours.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', gsPage,
      '-c', '/Helvetica findfont 16 scalefont setfont',
      '72 700 moveto (Concrete pour on level two starts at seven) show',
      '72 680 moveto (Crane lift window closes at noon sharp) show showpage']);
    writeFileSync(ours, await makePdf({ pages: 1 }));
    execFileSync('qpdf', ['--empty', '--pages', gsPage, ours, '--', file]);
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && !!document.querySelector('.pdf-page[data-page-number="2"] svg.page-markups')`, 20000);
    await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (page, x, y) => windowPoint(user, page, x, y);
  const choose = async (id) => {
    await user.click(tool(id));
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool(id))}).getAttribute('aria-pressed') === 'true'`);
  };
  const waitCount = (page, n) => user.waitFor(`return ${count(page)} === ${n}`);

  it('draws boxes, squares them with Shift, and adds nothing for a click or a sliver', async () => {
    await choose('rect');
    const n = await user.state(`return ${count(2)}`);
    await click(app, await at(2, 100, 100));
    await drag(app, await at(2, 100, 120), await at(2, 140, 122));
    await pause(200);
    assert.equal(await user.state(`return ${count(2)}`), n, 'a click and a 2 pt sliver add nothing');
    await drag(app, await at(2, 100, 100), await at(2, 180, 150));
    await waitCount(2, n + 1);
    await choose('ellipse');
    await drag(app, await at(2, 300, 100), await at(2, 380, 130), { keys: [SHIFT] });
    await waitCount(2, n + 2);
    const [w, h] = await user.state(`const e = ${lastGroup(2)}.querySelector('ellipse');
      return [2 * e.getAttribute('rx'), 2 * e.getAttribute('ry')].map(Number)`);
    assert.ok(Math.abs(w - h) < 0.5 && w > 60, `square ellipse ${w}×${h}`);
  });

  it('types a clicked text box in place and fits its height to the wrapped lines', async () => {
    await choose('text');
    await click(app, await at(2, 100, 220));
    await user.waitFor(`return !!${editor} && document.activeElement === ${editor}`);
    assert.equal(await user.state(`return getComputedStyle(${editor}).borderTopWidth`), '0px', 'a click box has no frame');
    const words = 'Rebar inspection passed for the east stair core and north wall';
    await user.mouse(['type', words]);
    await user.waitFor(`return ${editor}.value === ${JSON.stringify(words)}`);
    await click(app, await at(2, 500, 700));
    await user.waitFor(`return !${editor}`);
    const lines = await user.state(`return ${lastGroup(2)}.querySelectorAll('tspan').length`);
    assert.ok(lines >= 3, `the text wraps to ${lines} lines in its 180 pt`);
    await user.shot('drawing-text-box');
  });

  it('types callout and pin labels in capitals, and routes a labelled arrow by its corners', async () => {
    await choose('callout');
    const n = await user.state(`return ${count(2)}`);
    await drag(app, await at(2, 100, 320), await at(2, 160, 370));
    await user.waitFor(`return !!${labelEditor} && document.activeElement === ${labelEditor}`);
    await user.mouse(['type', '  gate b ']);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return !${labelEditor} && ${lastGroup(2)}.textContent === 'GATE B'`);
    await choose('pinlabel');
    await click(app, await at(2, 250, 400));
    await user.waitFor(`return !!${labelEditor} && document.activeElement === ${labelEditor}`);
    await user.mouse(['type', 'mixer'], ['key', 'Escape']);
    await user.waitFor(`return ${lastGroup(2)}.textContent === 'MIXER'`);
    await waitCount(2, n + 2);

    await choose('larrow');
    await click(app, await at(2, 320, 300));
    await user.waitFor(`return document.querySelector('.draw-hint')?.textContent.startsWith('click: corner')`);
    await press(app, '\uE007');
    await user.waitFor(`return !document.querySelector('.draw-hint')`);
    assert.equal(await user.state(`return ${count(2)}`), n + 2, 'Enter at once adds nothing');
    // Away from the first click, so the two do not make a double-click.
    await click(app, await at(2, 330, 310));
    await user.waitFor(`return !!document.querySelector('.draw-hint')`);
    await click(app, await at(2, 420, 300));
    await click(app, await at(2, 420, 380));
    await doubleClick(app, await at(2, 520, 380));
    await user.waitFor(`return !!${labelEditor} && document.activeElement === ${labelEditor}`);
    await user.mouse(['type', 'haul route'], ['key', 'Return']);
    await user.waitFor(`return ${lastGroup(2)}.textContent === 'HAUL ROUTE'`);
    await waitCount(2, n + 3);
  });

  it('places a note and a leader typed in place, and draws ink and a 45° line', async () => {
    const n = await user.state(`return ${count(2)}`);
    await choose('note');
    await click(app, await at(2, 540, 300));
    await user.waitFor(`return ${editor}?.placeholder === 'Note…'`);
    await user.mouse(['type', 'Ask about the sleeves'], ['key', 'Escape']);
    await user.waitFor(`return !${editor}`);
    await choose('leader');
    await drag(app, await at(2, 100, 460), await at(2, 160, 420));
    await user.waitFor(`return !!${editor} && getComputedStyle(${editor}).borderTopStyle === 'dashed'`);
    await user.mouse(['type', 'Seal this joint']);
    // On a loaded machine the last keys can land after the click that ends the edit.
    await user.waitFor(`return ${editor}?.value === 'Seal this joint'`);
    await click(app, await at(2, 500, 740));
    await user.waitFor(`return !${editor} && ${lastGroup(2)}.textContent === 'Seal this joint'`);
    await choose('ink');
    await drag(app, await at(2, 300, 460), await at(2, 420, 520), { steps: 20 });
    await choose('line');
    await drag(app, await at(2, 300, 560), await at(2, 400, 572), { keys: [SHIFT] });
    await waitCount(2, n + 4);
    const [y1, y2] = await user.state(`const l = ${lastGroup(2)}.querySelector('line:last-of-type');
      return [Number(l.getAttribute('y1')), Number(l.getAttribute('y2'))]`);
    assert.ok(Math.abs(y1 - y2) < 0.01, `the Shift line is level: ${y1} ${y2}`);
  });

  it('asks for the scale on an uncalibrated page, refusing what is not a length', async () => {
    await choose('measure');
    const n = await user.state(`return ${count(2)}`);
    await click(app, await at(2, 100, 640));
    await click(app, await at(2, 300, 640));
    await user.waitFor(`return !!document.querySelector('.calibrate-dialog')`);
    assert.equal(await user.state(`return ${count(2)}`), n, 'no measurement without a scale');
    const setScale = `[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Set scale')`;
    // A length read in part (12 of "12 ft 3") would set a wrong scale without a word.
    for (const typed of ['0', '-3', 'abc', '12 ft 3', '4 m']) {
      await user.state(`const f = document.querySelector('input[aria-label="Real length"]'); f.focus(); f.select()`);
      await user.mouse(['type', '--', typed]);
      await user.waitFor(`return ${setScale}.disabled && !!document.querySelector('.calibrate-problem')`);
      await user.mouse(['key', 'Return']);
    }
    assert.equal(await user.state(`return ${toast}`), '', 'nothing was calibrated');
    await user.state(`const f = document.querySelector('input[aria-label="Real length"]'); f.focus(); f.select()`);
    await user.mouse(['type', `62'-6"`]);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return ${toast}.startsWith('Page calibrated') && !document.querySelector('.calibrate-dialog')`);
    // 200 pt stands for 62 ft 6 in: a 100 pt measurement reads 31.25 ft.
    await click(app, await at(2, 100, 680));
    await click(app, await at(2, 200, 680));
    await waitCount(2, n + 2);
    await user.waitFor(`return /~ 31\\.[23] ft/.test(${lastGroup(2)}.textContent)`);
    await user.click('.markup-panel button[title^="Add a measurement ledger"]');
    await waitCount(2, n + 3);
    await user.waitFor(`return /~ 31\\.[23] ft/.test(${lastGroup(2)}.textContent)`);
    await user.shot('drawing-measure');
  });

  it('recalibrates in metres from the scale line, and the measurements follow', async () => {
    await press(app, '\uE00C');
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool('select'))}).getAttribute('aria-pressed') === 'true'`);
    await doubleClick(app, await at(2, 140, 640));
    await user.waitFor(`return document.querySelector('input[aria-label="Real length"]')?.value === '62.5'`);
    await user.state(`[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'm').click()`);
    await user.state(`[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Set scale').click()`);
    await user.waitFor(`return !document.querySelector('.calibrate-dialog')`);
    const texts = await user.state(`return [...document.querySelectorAll('.pdf-page[data-page-number="2"] .markup-layer > [data-annot-id]')].map((g) => g.textContent)`);
    assert.ok(texts.some((t) => t.includes('scale: 62.5 m')), 'the scale line reads metres');
    assert.ok(texts.filter((t) => /~ 31\.[23] m/.test(t)).length >= 2, 'the measurement and the ledger read 31.25 m');
    // Its label is typed on its pill and kept trimmed, in the case typed.
    await doubleClick(app, await at(2, 150, 680));
    await user.waitFor(`return !!${labelEditor} && document.activeElement === ${labelEditor}`);
    await user.mouse(['type', '  North fence '], ['key', 'Return']);
    await user.waitFor(`return [...document.querySelectorAll('.pdf-page[data-page-number="2"] [data-annot-id]')].some((g) => g.textContent.includes('North fence'))`);
  });

  it('highlights a real text selection across two lines, once', async () => {
    await user.state(`document.querySelector('.pdf-page[data-page-number="1"]').scrollIntoView({ block: 'start' })`);
    await choose('highlight');
    const spans = await user.state(`return [...document.querySelectorAll('.pdf-page[data-page-number="1"] .textLayer span')]
      .filter((s) => s.textContent.trim()).length`);
    assert.ok(spans >= 2, 'the text layer holds both lines');
    const select = async () => drag(app, await at(1, 60, 92), await at(1, 200, 112), { steps: 12 });
    await select();
    await waitCount(1, 1);
    const rects = await user.state(`return ${lastGroup(1)}.querySelectorAll('rect').length`);
    assert.ok(rects >= 2, `one rectangle per line: ${rects}`);
    await select();
    await pause(300);
    assert.equal(await user.state(`return ${count(1)}`), 1, 'a second pass over the same text adds nothing');
    await user.shot('drawing-highlight');
  });

  it('restyles a selected box as one undo step and saves every new markup for other viewers', async () => {
    await user.state(`document.querySelector('.pdf-page[data-page-number="2"]').scrollIntoView({ block: 'start' })`);
    await press(app, '\uE00C');
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool('select'))}).getAttribute('aria-pressed') === 'true'`);
    await press(app, 's', [CONTROL]);
    await user.waitFor(`return ${toast}.startsWith('Saved Site walk.pdf')`, 20000);
    const saved = savedMarkups(file);
    const json = execFileSync('qpdf', ['--json', '--json-key=qpdf', file], { encoding: 'utf8' });
    // The scale line is the one kind that never prints, so it has none.
    const drawn = saved.filter((a) => a.type !== 'scale');
    assert.ok(drawn.length >= 12, `${drawn.length} markups saved`);
    for (const annot of drawn) assert.ok(json.includes(annot.id), `${annot.type} ${annot.id} has its native copy`);
    const rect = saved.find((a) => a.type === 'rect');
    assert.ok(rect, 'the box is in the saved list');
    const [r, g, b] = pixelAt(file, 2, rect.x, rect.y + rect.h / 2);
    assert.ok(r > 180 && g < 140 && b < 140, `the box's edge is drawn red: ${r},${g},${b}`);

    // A text box: a swatch and a font each take one undo step; the custom picker's drag recolours it live.
    const text = saved.find((a) => a.type === 'text');
    await click(app, await at(2, text.x + 20, text.y + 8));
    await user.waitFor(`return document.querySelector('.markup-panel')?.textContent.includes('Text color')`);
    const textFill = () => user.state(`return document.querySelector('[data-annot-id="${text.id}"] text').getAttribute('fill')`);
    await user.click('.markup-panel button[title="#3b82f6"]');
    await user.waitFor(`return !!document.querySelector('[title="Unsaved changes"]')`);
    assert.equal(await textFill(), '#3b82f6');
    await user.state(`const s = document.querySelector('.markup-panel select[title="Font"]');
      s.value = 'courier'; s.dispatchEvent(new Event('change', { bubbles: true }));`);
    await user.waitFor(`return document.querySelector('[data-annot-id="${text.id}"] text').getAttribute('font-family').includes('Courier')`);
    await user.click('.markup-panel button[title^="Custom color"]');
    const field = await user.centre('.custom-color-picker [data-field="sv"]');
    await drag(app, { x: Math.round(field.left + 4), y: Math.round(field.top + 4) },
      { x: Math.round(field.left + field.w - 3), y: Math.round(field.top + 10) }, { steps: 6 });
    await user.waitFor(`return document.querySelector('.custom-color-picker input[aria-label="Hex color"]').value !== '#3b82f6'`);
    const picked = await user.state(`return document.querySelector('.custom-color-picker input[aria-label="Hex color"]').value`);
    assert.equal(await textFill(), picked, 'the drag recoloured the text box');
    // Undo walks back the drag's colours, the font and the swatch to the saved text.
    for (let i = 0; i < 20 && (await user.state(`return !!document.querySelector('[title="Unsaved changes"]')`)); i++) {
      await press(app, 'z', [CONTROL]);
    }
    assert.equal(await textFill(), text.color);
    await user.click('.markup-panel button[title^="Custom color"]');

    await click(app, await at(2, rect.x, rect.y + rect.h / 2));
    await user.waitFor(`return !!document.querySelector('.markup-panel button[title="Solid fill"]')`);
    await user.click('.markup-panel button[title="Solid fill"]');
    await user.waitFor(`return document.querySelector('[data-annot-id="${rect.id}"] rect:not([fill="transparent"]):not([fill="none"])') !== null`);
    const dirty = `!!document.querySelector('[title="Unsaved changes"]')`;
    await user.waitFor(`return ${dirty}`);
    // One undo takes the fill back and leaves the tab as saved.
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return !${dirty} && !document.querySelector('[data-annot-id="${rect.id}"] rect[fill="${rect.color}"]')`);
  });

  it('takes one drag in the custom colour picker back with one undo', async () => {
    const text = savedMarkups(file).find((a) => a.type === 'text');
    await click(app, await at(2, text.x + 20, text.y + 8));
    await user.waitFor(`return document.querySelector('.markup-panel')?.textContent.includes('Text color')`);
    const textFill = () => user.state(`return document.querySelector('[data-annot-id="${text.id}"] text').getAttribute('fill')`);
    await user.click('.markup-panel button[title="#3b82f6"]');
    await user.waitFor(`return document.querySelector('[data-annot-id="${text.id}"] text').getAttribute('fill') === '#3b82f6'`);
    await user.click('.markup-panel button[title^="Custom color"]');
    const field = await user.centre('.custom-color-picker [data-field="sv"]');
    await drag(app, { x: Math.round(field.left + 6), y: Math.round(field.top + 6) },
      { x: Math.round(field.left + field.w - 4), y: Math.round(field.top + field.h / 2) }, { steps: 12 });
    await user.waitFor(`return document.querySelector('.custom-color-picker input[aria-label="Hex color"]').value !== '#3b82f6'`);
    const picked = await user.state(`return document.querySelector('.custom-color-picker input[aria-label="Hex color"]').value`);
    assert.equal(await textFill(), picked, 'the drag recoloured the text box');
    await press(app, 'z', [CONTROL]);
    await pause(300);
    assert.equal(await textFill(), '#3b82f6', 'one undo took the whole drag back to the swatch colour');
    // A drag along the hue bar is one step too, and the swatch's step is still there under it. Undo dropped the
    // selection, so the text box is picked again.
    await click(app, await at(2, text.x + 20, text.y + 8));
    await user.waitFor(`return document.querySelector('.markup-panel')?.textContent.includes('Text color')`);
    if (!(await user.state(`return !!document.querySelector('.custom-color-picker')`))) {
      await user.click('.markup-panel button[title^="Custom color"]');
    }
    await user.state(`document.querySelector('.custom-color-picker [data-field="hue"]').scrollIntoView({ block: 'center' })`);
    const hue = await user.centre('.custom-color-picker [data-field="hue"]');
    await drag(app, { x: Math.round(hue.left + 4), y: Math.round(hue.y) },
      { x: Math.round(hue.left + hue.w / 2), y: Math.round(hue.y) }, { steps: 10 });
    await user.waitFor(`return document.querySelector('[data-annot-id="${text.id}"] text').getAttribute('fill') !== '#3b82f6'`);
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return document.querySelector('[data-annot-id="${text.id}"] text').getAttribute('fill') === '#3b82f6'`);
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return !document.querySelector('[title="Unsaved changes"]')`);
    assert.equal(await textFill(), text.color);
    await user.click('.markup-panel button[title^="Custom color"]');
  });

  it('shows under the tools the options and colour of the tool that is on', async () => {
    const panel = `document.querySelector('.markup-panel')`;
    const shapes = `[...${panel}.querySelectorAll('button[title$=" callout"]')]`;
    const ledger = `!!${panel}.querySelector('button[title^="Add a measurement ledger"]')`;
    const swatch = `${panel}.querySelector('button[title^="#"][aria-pressed=true]')?.title ?? null`;
    await choose('callout');
    await user.waitFor(`return ${shapes}.length === 3`);
    assert.equal(await user.state(`return ${ledger}`), false);
    const pressedShape = `${shapes}.find((b) => b.getAttribute('aria-pressed') === 'true')?.title`;
    const shape = await user.state(`return ${pressedShape}`);
    const other = shape === 'Cloud callout' ? 'Box callout' : 'Cloud callout';
    await user.click(`.markup-panel button[title="${other}"]`);
    await user.waitFor(`return ${pressedShape} === '${other}'`);
    await user.click(`.markup-panel button[title="${shape}"]`);
    await choose('measure');
    await user.waitFor(`return ${ledger} && ${shapes}.length === 0`);
    // A highlight takes its own colour, every other markup the common one.
    await choose('rect');
    const common = await user.state(`return ${swatch}`);
    await choose('highlight');
    await user.waitFor(`return ${swatch} === '#ffc53d'`);
    assert.notEqual(common, '#ffc53d');
    await choose('select');
    await user.waitFor(`return !${ledger} && ${shapes}.length === 0`);
  });

  it('keeps hidden tools, tool sets and collapsed sections across a restart, and the saved markups', async () => {
    const before = savedMarkups(file).map((a) => a.id).sort();
    await user.click('.markup-panel footer button');
    await user.click(tool('ink'));
    await user.state(`[...document.querySelectorAll('.markup-panel button')].find((b) => b.textContent === 'Field markup').click()`);
    await user.click('.markup-panel footer button');
    await user.click('.markup-panel [data-section="Shapes & notes"] .tool-section-header');
    await user.waitFor(`return !document.querySelector(${JSON.stringify(tool('rect'))}) && !document.querySelector(${JSON.stringify(tool('underline'))})`);
    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && ${count(2)} > 0`, 20000);
    const shown = await user.state(`return [...document.querySelectorAll('.markup-panel [data-tool]')].map((b) => b.dataset.tool)`);
    // The set replaced the ink hidden before it; the collapsed section shows no cell at all.
    for (const id of ['underline', 'strikeout', 'note', 'ink', 'rect']) assert.ok(!shown.includes(id), `${id} stays out of view`);
    assert.ok(shown.includes('highlight') && shown.includes('measure'));
    assert.match(await user.state(`return document.querySelector('.markup-panel [data-section="Text markup"]').textContent`), /4 hidden/);
    assert.match(await user.state(`return document.querySelector('.markup-panel [data-section="Shapes & notes"]').textContent`), /2 hidden/);
    const reopened = await user.state(`return [...document.querySelectorAll('[data-annot-id]')].map((g) => g.dataset.annotId)`);
    for (const id of before) assert.ok(reopened.includes(id), `${id} is back after reopening`);
  });
});
