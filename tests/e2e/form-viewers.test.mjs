import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, press, windowPoint } from './lib/gestures.mjs';
import { convertWithLibreOffice } from './lib/pdfs.mjs';
import { fontsNamed, formOf, inkIn, inkLines, meanGrey, renders, screenGray } from './lib/renders.mjs';
import { userOf } from './lib/ui.mjs';

const run = (tool, args, options = {}) => execFileSync(tool, args, { encoding: 'utf8', ...options });
const ACTIVE_DIRTY = `!!document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`;
const field = (label) => `document.querySelector('.pdf-page [aria-label=${JSON.stringify(label)}]')`;
const NOTES = 'Left rear track worn through at the outer edge; the seal over the side door is loose and the downpipe leaks at its second joint.';

// A work order as an office writes it: a web page with form controls, opened and exported by LibreOffice Writer.
function workOrder(folder) {
  const html = join(folder, 'Work order.html');
  writeFileSync(html, `<html><body><h1>Work order</h1><form>
    <p>Customer: <input type="text" name="Customer" size="30"></p>
    <p>Crew: <input type="radio" name="Crew" value="Day">Day <input type="radio" name="Crew" value="Night">Night</p>
    <p>Trade: <select name="Trade"><option>Roofer</option><option>Glazier</option><option>Plumber</option></select></p>
    <p>Notes: <textarea name="Notes" rows="4" cols="40"></textarea></p></form></body></html>`);
  convertWithLibreOffice(html, folder);
  return join(folder, 'Work order.pdf');
}

// A paper form as Ghostscript draws it: the boxes stroked into the page, in page points from the top-left corner.
const NOTES_BOX = [120, 80, 300, 90];
function paperForm(folder) {
  const ps = join(folder, 'inspection.ps');
  const pdf = join(folder, 'Inspection.pdf');
  const [x, y, w, h] = NOTES_BOX;
  writeFileSync(ps, `%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 10 scalefont setfont 0.8 setlinewidth
${x} ${792 - y - h} ${w} ${h} rectstroke
60 ${792 - y - 12} moveto (Notes) show
showpage
`);
  run('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', `-sOutputFile=${pdf}`, ps]);
  return pdf;
}

describe('forms saved from the window look in other viewers as they did in the window', () => {
  const profile = makeProfile();
  let app;
  let user;

  const open = async (path) => {
    await app?.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [path] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.pdf-page canvas') && !!document.querySelector('.pdf-page svg.page-markups')`, 30000);
  };
  const centreOf = (script) =>
    user.state(`const b = (${script}).getBoundingClientRect(); return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) }`);
  const clickOn = async (script) => click(app, await centreOf(script));
  const typeIn = async (script, text) => {
    await clickOn(script);
    await user.waitFor(`return document.activeElement === ${script}`, 5000);
    await user.mouse(['key', 'ctrl+a'], ['type', text], ['key', 'Tab']);
    await user.waitFor(`return ${script}.value === ${JSON.stringify(text)}`, 10000);
  };
  const saveAndWait = async () => {
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return !${ACTIVE_DIRTY}`, 20000);
  };
  // The saved form asks no viewer to draw its fields, and defines every font its appearance strings name.
  const assertSelfDrawn = (form) => {
    assert.equal(form.acroForm['/NeedAppearances'], undefined);
    for (const widget of form.widgets) {
      for (const font of fontsNamed(widget.da)) assert.ok(form.fonts.includes(font), `${widget.name} names ${font}, the form defines ${form.fonts}`);
    }
  };

  after(async () => {
    await app?.stop();
  });

  it('shows the drop-down of a LibreOffice work order as the other fields and opens its list on a click', async () => {
    await open(workOrder(profile.home));
    await user.waitFor(`return !!${field('Trade')} && !!${field('Customer')}`);

    // The drop-down is drawn as the text box beside it is: the same see-through background, the typed text's ink.
    const looks = await user.state(`const look = (e) => { const s = getComputedStyle(e); return [s.backgroundColor, s.color, s.fontFamily]; };
      return [look(${field('Trade')}), look(${field('Customer')})];`);
    assert.deepEqual(looks[0], looks[1]);
    assert.equal(looks[0][1], 'rgb(26, 58, 143)');
    // And on the screen: paper, not a dark control, under the drop-down.
    await app.session.afterPaint();
    const screen = screenGray(await app.session.screenshot());
    const boxOf = (label) => user.state(`const b = ${field(label)}.getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }`);
    const [trade, customer] = [meanGrey(screen, await boxOf('Trade')), meanGrey(screen, await boxOf('Customer'))];
    assert.ok(trade > 200 && Math.abs(trade - customer) < 30, `the drop-down's grey ${trade}, the text box's ${customer}`);

    await clickOn(field('Trade'));
    const list = `document.querySelector('[role=listbox]')`;
    await user.waitFor(`return !!${list}`, 5000);
    assert.deepEqual(await user.state(`return [...${list}.querySelectorAll('[role=option]')].map((o) => o.textContent)`), ['', 'Roofer', 'Glazier', 'Plumber']);
    await user.shot('form-viewers-dropdown-open');
    await clickOn(`[...${list}.querySelectorAll('[role=option]')].find((o) => o.textContent === 'Glazier')`);
    await user.waitFor(`return !${list} && ${field('Trade')}.value === 'Glazier' && ${field('Trade')}.textContent === 'Glazier'`, 5000);
    // Escape closes the list and keeps the choice.
    await clickOn(field('Trade'));
    await user.waitFor(`return !!${list}`, 5000);
    await press(app, '\uE00C');
    await user.waitFor(`return !${list} && ${field('Trade')}.value === 'Glazier'`, 5000);
  });

  it('fills a LibreOffice work order that poppler and Ghostscript then draw with its radio choice, wrapped notes and trade', async () => {
    const file = workOrder(profile.home);
    await open(file);
    await user.waitFor(`return !!${field('Trade')} && !!${field('Customer')}`);
    await typeIn(field('Customer'), 'Harbour Roofing');
    const night = `[...document.querySelectorAll('.pdf-page [role=radio][aria-label="Crew"]')][1]`;
    await clickOn(night);
    await user.waitFor(`return ${night}.getAttribute('aria-checked') === 'true'`);
    await typeIn(field('Notes'), NOTES);
    await user.state(`${field('Trade')}.focus()`);
    await user.mouse(['key', 'Down']);
    await user.waitFor(`return ${field('Trade')}.value === 'Glazier'`);
    await user.shot('form-viewers-work-order');
    await saveAndWait();

    const form = formOf(file);
    assertSelfDrawn(form);
    const widget = (name, state) => form.widgets.find((w) => w.name === name && (state === undefined || w.state === state));
    const [day, chosen] = [widget('Crew', '/Off'), widget('Crew', '/Night')];
    assert.ok(day && chosen, JSON.stringify(form.widgets.map((w) => [w.name, w.state])));
    for (const [viewer, page] of Object.entries(renders(file))) {
      assert.ok(inkIn(page, chosen.box) > 1.3 * inkIn(page, day.box), `${viewer} draws the chosen button`);
      assert.ok(inkLines(page, widget('Notes').box).length >= 2, `${viewer} wraps the notes`);
      assert.ok(inkIn(page, widget('Trade').box) > 0, `${viewer} draws the trade`);
      assert.ok(inkIn(page, widget('Customer').box) > 0, `${viewer} draws the customer`);
    }
  });

  it('builds fields on a Ghostscript paper form, fills them, and poppler, Ghostscript and the thumbnail draw the notes wrapped at the size the window showed, the chosen option and the drop-down value', async () => {
    const file = paperForm(profile.home);
    await open(file);
    const at = (x, y) => windowPoint(user, 1, x, y);
    await user.click('[data-tour="forms"]');
    await user.waitFor(`return !!document.querySelector('.form-builder-overlay')`, 10000);
    const place = async (tool, x, y) => {
      await user.click(`.markup-panel [data-tool="${tool}"]`);
      await click(app, await at(x, y));
    };
    // The text field fills the printed notes box, tall enough to take several lines.
    await place('fieldtext', NOTES_BOX[0] + NOTES_BOX[2] / 2, NOTES_BOX[1] + NOTES_BOX[3] / 2);
    await place('fieldradio', 200, 280);
    await place('fielddropdown', 200, 360);
    await user.click('.markup-panel [data-tool="select"]');
    await user.waitFor(`return document.querySelectorAll('.form-builder-overlay [data-field-id]').length === 3`);
    await user.click('[data-tour="forms"]');
    await user.waitFor(`return !document.querySelector('.form-builder-overlay') && !!document.querySelector('.pdf-page textarea')`);

    const notes = `document.querySelector('.pdf-page textarea')`;
    await typeIn(notes, NOTES);
    const option = (text) => `[...document.querySelectorAll('.pdf-page [role=radiogroup] [role=radio]')].find((o) => o.textContent === ${JSON.stringify(text)})`;
    await clickOn(option('Option 2'));
    await user.waitFor(`return ${option('Option 2')}.getAttribute('aria-checked') === 'true'`);
    const dropdown = `document.querySelector('.pdf-page [role=combobox]')`;
    await clickOn(dropdown);
    await user.waitFor(`return !!document.querySelector('[role=listbox]')`, 5000);
    await clickOn(`[...document.querySelectorAll('[role=listbox] [role=option]')].find((o) => o.textContent === 'Option 3')`);
    await user.waitFor(`return ${dropdown}.value === 'Option 3'`);
    // The notes' size in the window, in page points.
    const shownSize = await user.state(`const svg = document.querySelector('.pdf-page svg.page-markups');
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      return parseFloat(getComputedStyle(${notes}).fontSize) / scale;`);
    await user.shot('form-viewers-paper-form');
    await saveAndWait();

    const form = formOf(file);
    assertSelfDrawn(form);
    const ofType = (type) => form.widgets.filter((w) => w.type === type);
    const [text] = ofType('/Tx');
    const buttons = ofType('/Btn');
    const [choice] = ofType('/Ch');
    assert.ok(text && choice, JSON.stringify(form.widgets.map((w) => [w.name, w.type])));
    const savedSize = Number(/([\d.]+)\s+Tf/.exec(text.da)[1]);
    assert.ok(Math.abs(savedSize - shownSize) < 0.1, `saved at ${savedSize} pt, shown at ${shownSize} pt`);
    const chosen = buttons.find((w) => w.state !== '/Off');
    const other = buttons.find((w) => w.state === '/Off');
    assert.ok(chosen && other && buttons.length === 2, JSON.stringify(buttons.map((w) => w.state)));
    assert.ok(chosen.box.y > other.box.y, 'the second option is chosen');
    for (const [viewer, page] of Object.entries(renders(file))) {
      const lines = inkLines(page, text.box);
      assert.ok(lines.length >= 3 && lines.every(([, height]) => height < 2 * savedSize), `${viewer} draws the notes as ${JSON.stringify(lines)}`);
      assert.ok(inkIn(page, chosen.box) > 1.3 * inkIn(page, other.box), `${viewer} draws the chosen option`);
      assert.ok(inkIn(page, choice.box) > 0, `${viewer} draws the drop-down's value`);
    }

    // Opened again, the thumbnail draws the saved notes across the box's width, line after line.
    await open(file);
    await user.waitFor(`return !!document.querySelector('[data-thumbnail="1"] canvas')`, 20000);
    const reach = await user.state(`const canvas = document.querySelector('[data-thumbnail="1"] canvas');
      const k = canvas.width / 612;
      const [x, y, w, h] = ${JSON.stringify(Object.values(text.box))}.map((v) => Math.round(v * k));
      const { data } = canvas.getContext('2d').getImageData(x + 2, y + 2, w - 4, h - 4);
      let right = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] < 200) right = Math.max(right, (i / 4) % (w - 4));
      return right / (w - 4);`);
    assert.ok(reach > 0.7, `the thumbnail's notes reach ${reach} of the box`);
  });
});
