import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { ALT, click, CONTROL, drag, press, SHIFT, windowPoint } from './lib/gestures.mjs';
import { PDFDocument } from './lib/pdflib.mjs';
import { typeInto, userOf } from './lib/ui.mjs';

// A paper form as Ghostscript draws it: input boxes and checkbox squares
// stroked into the page content, in page points from the top-left corner.
const BOXES = [
  [120, 80, 200, 20],
  [120, 120, 300, 20],
  [120, 220, 200, 20],
  [120, 260, 200, 20],
];
const SQUARES = [
  [140, 164, 12, 12],
  [200, 164, 12, 12],
];
const PAPER_FORM = `%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 10 scalefont setfont 0.8 setlinewidth
${[...BOXES, ...SQUARES].map(([x, y, w, h]) => `${x} ${792 - y - h} ${w} ${h} rectstroke`).join('\n')}
60 ${792 - 95} moveto (Site) show
showpage
`;

/** The drawn page with a form of another program's on it: a text field, a check box, a radio group and a read-only field. */
async function nativeForm(drawn) {
  const doc = await PDFDocument.load(drawn);
  const page = doc.getPage(0);
  const form = doc.getForm();
  const at = (x, y, w, h) => ({ x, y: 792 - y - h, width: w, height: h });
  form.createTextField('Full name').addToPage(page, at(330, 300, 200, 20));
  form.createCheckBox('Agree').addToPage(page, at(330, 340, 14, 14));
  const radio = form.createRadioGroup('Choice');
  ['Red', 'Green', 'Blue'].forEach((v, i) => radio.addOptionToPage(v, page, at(330 + 30 * i, 380, 14, 14)));
  const locked = form.createTextField('Locked');
  locked.addToPage(page, at(330, 420, 200, 20));
  locked.enableReadOnly();
  return doc.save();
}

const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const fieldsScript = `return [...document.querySelectorAll('.form-builder-overlay [data-field-id]')].map((g) => {
  const r = g.querySelector('rect');
  return { id: g.dataset.fieldId, kind: g.dataset.fieldKind, box: ['x', 'y', 'width', 'height'].map((k) => +r.getAttribute(k)) };
})`;

describe('the form builder', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Site form.pdf');
  let app;
  let user;

  before(async () => {
    const ps = join(profile.home, 'form.ps');
    const drawn = join(profile.home, 'drawn.pdf');
    writeFileSync(ps, PAPER_FORM);
    execFileSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', `-sOutputFile=${drawn}`, ps]);
    writeFileSync(file, await nativeForm(readFileSync(drawn)));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="1"] svg.page-markups')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (x, y) => windowPoint(user, 1, x, y);
  const fields = () => user.state(fieldsScript);
  const formSel = () => user.state(`return document.querySelectorAll('.form-builder-overlay [data-handle]').length`);
  const tool = (id) => user.click(`.markup-panel [data-tool="${id}"]`);
  const near = (a, b, slack = 0.01) => a.every((v, i) => Math.abs(v - b[i]) <= slack);
  const fieldAt = async (x, y) =>
    (await fields()).find(({ box: [bx, by, bw, bh] }) => x >= bx && x <= bx + bw && y >= by && y <= by + bh);

  it('adopts the native fields on entering forms mode, keeping the radio group and read-only field native', async () => {
    await user.click('[data-tour="forms"]');
    await user.waitFor(`return document.querySelectorAll('.form-builder-overlay [data-field-id]').length === 2`, 10000);
    await user.click('button[title^="Tab order"]');
    await user.waitFor(`return !!document.querySelector('.tab-order-panel')`);
    const rows = await user.state(`return [...document.querySelectorAll('.tab-order-panel li')].map((li) => li.textContent)`);
    assert.deepEqual(rows, ['1Full namep1 · text', '2Agreep1 · checkbox']);
    await user.click('button[title^="Tab order"]');
  });

  it('clicks a text field and a checkbox into printed boxes', async () => {
    await tool('fieldtext');
    await click(app, await at(200, 90));
    await tool('fieldcheck');
    await click(app, await at(146, 170));
    const made = (await fields()).slice(2);
    assert.deepEqual(
      made.map((f) => [f.kind, f.box]),
      [
        ['text', [121.5, 81.5, 197, 17]],
        ['checkbox', [141.5, 165.5, 9, 9]],
      ],
    );
    await user.shot('form-builder-placed');
  });

  it('moves, marquee-selects, Shift-toggles, Alt-duplicates, nudges, copies, pastes and deletes in one undo', async () => {
    await tool('select');
    // Drag the text field down 400 pt: it follows, pulled by at most the snapping reach.
    await drag(app, await at(200, 90), await at(200, 490));
    const moved = await fieldAt(200, 490);
    assert.ok(moved && near(moved.box, [121.5, 481.5, 197, 17], 8), JSON.stringify(moved));
    // A marquee over it and the checkbox selects both; Shift+click drops the checkbox again.
    await drag(app, await at(100, 150), await at(325, 510));
    await user.waitFor(`return document.querySelector('.field-align-panel')?.textContent.includes('Align 2 fields')`);
    await click(app, await at(146, 170), { keys: [SHIFT] });
    await user.waitFor(`return !!document.querySelector('.field-properties')`);
    assert.equal(await formSel(), 8);
    // Alt+drag leaves the field and moves a copy.
    const before = (await fields()).length;
    await drag(app, await at(200, 490), await at(200, 540), { keys: [ALT] });
    assert.equal((await fields()).length, before + 1);
    assert.ok(await fieldAt(200, 490));
    const copy = await fieldAt(200, 540);
    // Arrows nudge 1 pt, Shift+arrows 10 pt.
    await press(app, '\uE014');
    await press(app, '\uE015', [SHIFT]);
    const nudged = (await fields()).find((f) => f.id === copy.id);
    assert.ok(near(nudged.box, [copy.box[0] + 1, copy.box[1] + 10, copy.box[2], copy.box[3]]), JSON.stringify(nudged));
    // Copy and paste twice: both copies land 12 pt right of and below the original.
    await press(app, 'c', [CONTROL]);
    await press(app, 'v', [CONTROL]);
    await press(app, 'v', [CONTROL]);
    const pasted = (await fields()).filter((f) => near(f.box, [nudged.box[0] + 12, nudged.box[1] + 12, nudged.box[2], nudged.box[3]]));
    assert.equal(pasted.length, 2);
    // Select the two pasted fields and the copy with a marquee, delete, and one undo brings all back.
    const count = (await fields()).length;
    await drag(app, await at(nudged.box[0] - 5, nudged.box[1] - 3), await at(nudged.box[0] + 40, nudged.box[1] + 32));
    await user.waitFor(`return document.querySelector('.field-align-panel')?.textContent.includes('Align 3 fields')`);
    await press(app, '\uE017');
    await user.waitFor(`return document.querySelectorAll('.form-builder-overlay [data-field-id]').length === ${count - 3}`);
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return document.querySelectorAll('.form-builder-overlay [data-field-id]').length === ${count}`);
    // Leave only the moved field and the originals for what follows.
    await drag(app, await at(nudged.box[0] - 5, nudged.box[1] - 3), await at(nudged.box[0] + 40, nudged.box[1] + 32));
    await press(app, '\uE017');
    await user.waitFor(`return document.querySelectorAll('.form-builder-overlay [data-field-id]').length === ${count - 3}`);
  });

  it('places quick fields by click and by a drop from the panel, and detects the empty printed boxes', async () => {
    await user.click('[data-quick-field="Email"]');
    await click(app, await at(200, 620));
    // The drop as the web view delivers it: the panel's drag start, then the page's drag over and drop.
    const drop = await at(200, 680);
    await user.state(`const chip = document.querySelector('[data-quick-field="Amount"]');
      const data = new DataTransfer();
      chip.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: data }));
      const layer = document.querySelector('.pdf-page[data-page-number="1"] .form-builder-overlay');
      const at = { bubbles: true, cancelable: true, clientX: ${drop.x}, clientY: ${drop.y}, dataTransfer: data };
      layer.dispatchEvent(new DragEvent('dragover', at));
      window.__fieldDrop = { layer, at, chip, data };`);
    await user.waitFor(`return !!document.querySelector('.field-preview')`);
    await user.state(`const { layer, at, chip, data } = window.__fieldDrop;
      layer.dispatchEvent(new DragEvent('drop', at));
      chip.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: data }));`);
    await user.waitFor(`return [...document.querySelectorAll('.form-builder-overlay text')].some((t) => t.textContent === 'Amount')`);
    const before = (await fields()).length;
    await user.click('button[title^="Find the empty boxes"]');
    await user.waitFor(`return ${toast}.includes('dropped into printed boxes')`, 10000);
    // Every box but the square holding the checkbox: the text field was moved out of the first.
    assert.equal(await user.state(`return ${toast}`), '5 fields dropped into printed boxes — name them and adjust kinds');
    assert.equal((await fields()).length, before + 5);
  });

  it('aligns and distributes, and edits name, required, options and format in the properties', async () => {
    // Three detected input boxes below each other, aligned right: two by marquee, one by Shift+click.
    await drag(app, await at(100, 210), await at(440, 285));
    await user.waitFor(`return document.querySelector('.field-align-panel')?.textContent.includes('Align 2 fields')`);
    await click(app, await at(200, 130), { keys: [SHIFT] });
    await user.waitFor(`return document.querySelector('.field-align-panel')?.textContent.includes('Align 3 fields')`);
    await user.click('button[title="Align right"]');
    const right = (await fields()).filter((f) => f.kind === 'text' && f.box[1] > 110 && f.box[1] < 285).map((f) => f.box[0] + f.box[2]);
    assert.equal(new Set(right).size, 1, `${right}`);
    await user.click('button[title="Distribute vertical spacing"]');

    // The field in the top box: label, custom name, required, format.
    await click(app, await at(200, 90));
    await user.waitFor(`return !!document.querySelector('[data-field-label-input]')`);
    await typeInto(user, '[data-field-label-input]', 'Site address');
    assert.equal(await user.state(`return document.querySelector('[data-field-name-input]').value`), 'site_address');
    // Full stops become underscores as they are typed.
    await user.state(`const f = document.querySelector('[data-field-name-input]'); f.focus(); f.select();`);
    await user.mouse(['type', 'site.addr']);
    await user.waitFor(`return document.querySelector('[data-field-name-input]').value === 'site_addr'`);
    await user.click('.field-properties input[type=checkbox]');
    await user.state(`const s = document.querySelector('.field-properties select'); s.value = 'zip';
                      s.dispatchEvent(new Event('change', { bubbles: true }));`);
    await user.waitFor(`return document.querySelector('.field-properties select').value === 'zip'`);

    // A dropdown with options of its own.
    await tool('fielddropdown');
    await click(app, await at(450, 720));
    await user.waitFor(`return !!document.querySelector('.field-properties textarea')`);
    await user.state(`document.querySelector('[data-field-name-input]').focus()`);
    await typeInto(user, '[data-field-name-input]', 'trade');
    await typeInto(user, '.field-properties textarea', 'Electrical');
    await tool('select');
  });

  it('reorders the tab order and saves every field, keeping the native ones', async () => {
    await user.click('button[title^="Tab order"]');
    await user.waitFor(`return !!document.querySelector('.tab-order-panel')`);
    const rows = () => user.state(`return [...document.querySelectorAll('.tab-order-panel li')].map((li) => li.textContent.replace(/^\\d+/, '').replace(/p1 · .*$/, ''))`);
    const listed = await rows();
    const row = (i) => `document.querySelectorAll('.tab-order-panel li')[${i}]`;
    const rowCentre = (i) => user.state(`const b = ${row(i)}.getBoundingClientRect();
      return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2), h: b.height }`);
    // The dropdown, last in reading order, dragged with the pointer onto the first row.
    const last = listed.length - 1;
    await user.state(`document.querySelector('.tab-order-panel').scrollIntoView({ block: 'center' })`);
    const [from, onto] = [await rowCentre(last), await rowCentre(0)];
    // Lifted, held a moment as a hand does (the list measures its rows once the drag starts), then moved up.
    const to = { x: onto.x, y: onto.y - Math.round(onto.h / 4) };
    const step = (i) => ({ type: 'pointerMove', duration: 16, origin: 'viewport', x: from.x,
      y: Math.round(from.y + ((to.y - from.y) * i) / 12) });
    await app.session.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', duration: 0, x: from.x, y: from.y, origin: 'viewport' }, { type: 'pointerDown', button: 0 },
      step(1), step(2), { type: 'pause', duration: 400 },
      ...Array.from({ length: 10 }, (_, i) => step(i + 3)), { type: 'pause', duration: 200 },
      { type: 'pointerUp', button: 0 },
    ] }]);
    await user.waitFor(`return ${row(0)}.textContent.includes('trade')`);
    const dragged = await rows();
    assert.deepEqual(dragged, ['trade', ...listed.slice(0, last)]);
    // By the keys: the second row takes the focus with a click, Space lifts it, Down moves it, Space puts it down.
    await click(app, await rowCentre(1));
    await user.waitFor(`return document.activeElement === ${row(1)}`);
    await press(app, ' ');
    await press(app, '\uE015');
    await press(app, ' ');
    await user.waitFor(`return ${row(2)}.textContent.includes(${JSON.stringify(dragged[1])})`);
    assert.deepEqual(await rows(), [dragged[0], dragged[2], dragged[1], ...dragged.slice(3)]);
    // The key move is one step of the edit history.
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return ${row(1)}.textContent.includes(${JSON.stringify(dragged[1])})`);
    const order = await rows();
    await user.shot('form-builder-tab-order');

    await press(app, 's', [CONTROL]);
    await user.waitFor(`return ${toast}.startsWith('Saved Site form.pdf')`, 20000);
    const json = JSON.parse(execFileSync('qpdf', ['--json', '--json-key=qpdf', file], { encoding: 'utf8' }));
    const objects = Object.fromEntries(
      Object.entries(json.qpdf[1]).map(([key, value]) => [key.replace(/^obj:/, ''), value.value ?? value.stream?.dict]),
    );
    const get = (ref) => (typeof ref === 'string' && objects[ref] ? objects[ref] : ref);
    const catalog = Object.values(objects).find((o) => o && o['/Type'] === '/Catalog');
    const fieldsOf = get(get(catalog['/AcroForm'])['/Fields']).map(get);
    const text = (s) => (typeof s === 'string' ? s.replace(/^u:/, '') : s);
    const names = fieldsOf.map((f) => text(f['/T']));
    // The native fields keep their names, the radio group its three buttons.
    for (const name of ['Full name', 'Agree', 'Choice', 'Locked']) assert.ok(names.includes(name), `${name} in ${names}`);
    assert.equal(get(fieldsOf[names.indexOf('Choice')]['/Kids']).length, 3);
    // Built fields in the tab order asked for, the dropdown first.
    const built = names.filter((n) => !['Full name', 'Agree', 'Choice', 'Locked'].includes(n));
    assert.equal(built[0], 'trade');
    assert.equal(order[0], 'trade');
    const trade = fieldsOf[names.indexOf('trade')];
    assert.deepEqual(get(trade['/Opt']).map((o) => text(Array.isArray(o) ? o[1] : o)), ['Electrical']);
    const site = fieldsOf[names.indexOf('site_addr')];
    assert.ok(site, `site_addr in ${names}`);
    assert.equal(site['/Ff'] & 2, 2, 'required');
    const aa = get(site['/AA']);
    assert.match(text(get(aa['/K'])['/JS']), /AFSpecial_Keystroke\(0\)/);
    assert.match(text(get(aa['/F'])['/JS']), /AFSpecial_Format\(0\)/);
    const rect = get(site['/Rect']) ?? get(get(site['/Kids'])?.[0])?.['/Rect'];
    assert.ok(near(rect, [121.5, 792 - 98.5, 318.5, 792 - 81.5], 0.6), JSON.stringify(rect));
    const email = fieldsOf[names.indexOf('email')];
    assert.ok(email, `email in ${names}`);
  });

  it('resizes a field by a side handle and by a corner, in proportion with Shift and never under its least size, one undo step each', async () => {
    await user.click('button[title^="Tab order"]');
    await user.waitFor(`return !document.querySelector('.tab-order-panel')`);
    const email = await fieldAt(200, 620);
    assert.ok(email, 'the email field');
    const [x, y, w, h] = email.box;
    await click(app, await at(x + w / 2, y + h / 2));
    await user.waitFor(`return document.querySelectorAll('.form-builder-overlay [data-handle]').length === 8`);
    const handle = async (grip) => {
      const [hx, hy, size] = await user.state(`const r = document.querySelector('.form-builder-overlay [data-handle="${grip}"]');
        return ['x', 'y', 'width'].map((k) => +r.getAttribute(k))`);
      return { x: hx + size / 2, y: hy + size / 2 };
    };
    const boxNow = async () => (await fields()).find((f) => f.id === email.id).box;
    // Alt keeps the guides from pulling, so the box follows the pointer alone.
    const pull = async (grip, dx, dy) => {
      const from = await handle(grip);
      await drag(app, await at(from.x, from.y), await at(from.x + dx, from.y + dy), { keys: [ALT] });
    };
    // Each pull against the box before it, as the pointer lands on whole pixels.
    const steps = [];
    const expectPull = async (grip, dx, dy, change) => {
      const before = await boxNow();
      await pull(grip, dx, dy);
      const box = await boxNow();
      assert.ok(near(box, before.map((v, i) => v + change[i]), 1), `${grip}: ${JSON.stringify({ before, box })}`);
      steps.push(before);
      return box;
    };
    // The east side widens it and ignores the pointer's height.
    await expectPull('e', 40, 6, [0, 0, 40, 0]);
    // The north side raises its top edge only.
    await expectPull('n', 5, -10, [0, -10, 0, 10]);
    // The south-west corner moves two edges.
    const box = await expectPull('sw', -20, 8, [-20, 0, 20, 8]);
    await user.shot('form-builder-resized');
    assert.equal((await fields()).filter((f) => f.id !== email.id && near(f.box, box, 1)).length, 0, 'resized, not copied');
    // With Shift a corner keeps the field's proportions and its opposite corner.
    const unscaled = await boxNow();
    const se = await handle('se');
    await drag(app, await at(se.x, se.y), await at(se.x + 30, se.y + 1), { keys: [SHIFT, ALT] });
    const scaled = await boxNow();
    steps.push(unscaled);
    const ratio = ([, , bw, bh]) => bw / bh;
    assert.ok(
      near(scaled.slice(0, 2), unscaled.slice(0, 2)) && Math.abs(ratio(scaled) - ratio(unscaled)) < 0.02 && scaled[2] > unscaled[2] + 20,
      JSON.stringify({ unscaled, scaled }),
    );
    // A side pulled past the opposite one leaves the field at its least width, that side in place.
    await expectPull('e', -(scaled[2] + 30), 0, [0, 0, 8 - scaled[2], 0]);
    for (const undone of steps.reverse()) {
      await press(app, 'z', [CONTROL]);
      assert.deepEqual(await boxNow(), undone);
    }
    assert.deepEqual(await boxNow(), email.box);
  });
});
