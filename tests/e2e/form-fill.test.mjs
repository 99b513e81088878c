import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { convertWithLibreOffice, makePdf, withMarkups } from './lib/pdfs.mjs';
import { pause, userOf } from './lib/ui.mjs';

const run = (tool, args, options = {}) => execFileSync(tool, args, { encoding: 'utf8', ...options });
const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const DIALOG = `(document.querySelector('[role=dialog]')?.textContent ?? '')`;
const ACTIVE_DIRTY = `!!document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`;
const field = (label) => `document.querySelector('.pdf-page [aria-label=${JSON.stringify(label)}]')`;

// A filled inspection form: a web page with form controls, opened and exported by LibreOffice Writer.
function libreOfficeForm(folder) {
  const html = join(folder, 'Site inspection.html');
  writeFileSync(html, `<html><body><h1>Site inspection</h1><form>
    <p>Inspector: <input type="text" name="Inspector" value="Dana Reyes" size="30"></p>
    <p>Passed: <input type="checkbox" name="Passed" checked></p>
    <p>Weather: <select name="Weather"><option>Dry</option><option selected>Wet</option></select></p>
    <p>Notes: <input type="text" name="Notes" size="40"></p></form></body></html>`);
  convertWithLibreOffice(html, folder);
  return join(folder, 'Site inspection.pdf');
}

// A LaTeX hyperref form with a number format action, a radio group and a combo box.
function latexForm(folder) {
  const tex = join(folder, 'permit.tex');
  writeFileSync(tex, String.raw`\documentclass{article}
\usepackage{hyperref}
\begin{document}
\begin{Form}
\TextField[name=Amount,width=4cm,format={AFNumber_Format(2, 0, 0, 0, "$", true);},keystroke={AFNumber_Keystroke(2, 0, 0, 0, "$", true);}]{Amount:}\\[2ex]
\CheckBox[name=Insured]{Insured}\\[2ex]
\ChoiceMenu[radio,name=Crew]{Crew:}{Day,Night}\\[2ex]
\ChoiceMenu[combo,name=Trade]{Trade:}{Roofer,Glazier,Plumber}
\end{Form}
\end{document}
`);
  run('pdflatex', ['-interaction=nonstopmode', '-halt-on-error', `-output-directory=${folder}`, tex]);
  return join(folder, 'permit.pdf');
}

const builtField = (id, kind, label, y, extra = {}) => ({
  id, page: 1, color: '#3b82f6', opacity: 1, type: 'formfield', kind, label, name: label.toLowerCase(),
  showLabel: true, x: 72, y, w: 220, h: 22, ...extra,
});

// Our own fields, built on a blank page: every format the fill layer masks or checks.
async function builtForm(path) {
  const fields = [
    builtField('a-phone', 'phone', 'Phone', 80),
    builtField('a-email', 'text', 'Email', 130, { format: 'email' }),
    builtField('a-total', 'text', 'Total', 180, { format: 'currency' }),
    builtField('a-lot', 'text', 'Lot', 230, { format: 'regex', regex: '^[A-Z]{2}-\\d{4}$' }),
    builtField('a-start', 'date', 'Start', 280),
    builtField('a-permit', 'text', 'Permit', 330, { required: true }),
    builtField('a-sign', 'signature', 'Signature', 380, { h: 44 }),
  ];
  writeFileSync(path, await withMarkups(await makePdf({ label: 'Permit request' }), fields));
}

describe('filling forms in the real window', () => {
  const profile = makeProfile();
  let app;
  let user;
  let inspection;
  let permit;
  let request;

  const open = async (path) => {
    await app?.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [path] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.pdf-page canvas') && !!document.querySelector('.pdf-page [aria-label]')`, 30000);
  };
  // Types as a user does, into the field under the pointer, and leaves it with Tab.
  // The keys go in only once the click has put the caret in the field: the page may still be settling.
  const typeIn = async (label, text) => {
    for (let attempt = 1; ; attempt++) {
      const box = await user.centre(`.pdf-page [aria-label=${JSON.stringify(label)}]`);
      await user.mouse(['mousemove', box.x, box.y], ['click', '1']);
      const focused = await user.waitFor(`return document.activeElement === ${field(label)}`, 3000).then(() => true, () => false);
      if (focused) break;
      assert.ok(attempt < 3, `the click did not reach the field ${label}`);
    }
    await user.mouse(['key', 'ctrl+a'], ['type', text], ['key', 'Tab']);
  };
  const clickOn = async (css) => {
    const box = await user.centre(css);
    await user.mouse(['mousemove', box.x, box.y], ['click', '1']);
  };
  const saveAndWait = async () => {
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return !${ACTIVE_DIRTY}`, 20000);
  };
  // Each field's name and value; a field repeated under one name is listed under it once per copy.
  const fieldList = (path) => {
    // qpdf warns (and exits with 3) about widgets other writers leave outside the form.
    const { stdout, status } = spawnSync('qpdf', ['--json', '--json-key=acroform', path], { encoding: 'utf8' });
    assert.ok(status === 0 || status === 3, `qpdf exited with ${status}`);
    return JSON.parse(stdout).acroform.fields.map((f) => [f.fullname, f.value]);
  };
  const fieldValues = (path) => Object.fromEntries(fieldList(path));

  before(() => {
    inspection = libreOfficeForm(profile.home);
    permit = latexForm(profile.home);
    request = join(profile.home, 'Permit request.pdf');
    return builtForm(request);
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the values a LibreOffice form carries, fills it, and keeps a typed value through a page undo', async () => {
    await open(inspection);
    await user.waitFor(`return ${field('Inspector')}.value === 'Dana Reyes' && ${field('Weather')}.value === 'Wet'`);
    assert.equal(await user.state(`return ${ACTIVE_DIRTY}`), false);
    await user.shot('form-fill-libreoffice');

    await typeIn('Notes', 'Gutter joints resealed');
    await user.waitFor(`return ${field('Notes')}.value === 'Gutter joints resealed'`);
    await user.waitFor(`return ${ACTIVE_DIRTY}`);
    await clickOn(`.pdf-page [aria-label="Passed"]`);
    await user.waitFor(`return ${field('Passed')}.getAttribute('aria-checked') === 'true'`);
    await user.state(`${field('Weather')}.focus()`);
    await user.mouse(['key', 'Up']);
    await user.waitFor(`return ${field('Weather')}.value === 'Dry'`);

    // A page edit and its undo leave the typed values unsaved: closing asks, and Save keeps them.
    await user.click('button[title="Rotate 90° clockwise"]');
    await user.waitFor(`const s = document.querySelector('.pdf-page').style; return parseFloat(s.width) > parseFloat(s.height)`);
    await user.click('button[title="Undo (Ctrl+Z)"]');
    await user.waitFor(`const s = document.querySelector('.pdf-page').style; return parseFloat(s.width) < parseFloat(s.height)`);
    assert.equal(await user.state(`return ${ACTIVE_DIRTY}`), true);
    await user.mouse(['key', 'ctrl+w']);
    await user.waitFor(`return ${DIALOG}.includes('Unsaved changes')`);
    await user.state(`[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.trim() === 'Cancel').click()`);
    await user.waitFor(`return !document.querySelector('[role=dialog]') && ${field('Notes')}.value === 'Gutter joints resealed'`);
    await saveAndWait();

    const values = fieldValues(inspection);
    assert.equal(values.Notes, 'u:Gutter joints resealed');
    assert.equal(values.Inspector, 'u:Dana Reyes');
    assert.equal(values.Weather, 'u:Dry');
    assert.notEqual(values.Passed, '/Off');
    assert.match(run('pdfinfo', [inspection]), /Page rot: +0/);
    // Other viewers draw the typed value.
    run('pdftoppm', ['-r', '72', '-png', '-singlefile', inspection, 'tests/e2e/artifacts/form-fill-libreoffice-saved']);

    await open(inspection);
    await user.waitFor(`return ${field('Notes')}.value === 'Gutter joints resealed' && ${field('Weather')}.value === 'Dry'`);
  });

  it('fills a LaTeX form: a number field, a check box, a radio group and a combo box', async () => {
    await open(permit);
    await typeIn('Amount', '1234.50');
    await user.waitFor(`return ${field('Amount')}.value === '1234.50'`);
    await clickOn(`.pdf-page [aria-label="Insured"]`);
    const night = `[...document.querySelectorAll('.pdf-page [role=radio][aria-label="Crew"]')][1]`;
    const nightBox = await user.state(`const b = ${night}.getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 }`);
    await user.mouse(['mousemove', nightBox.x, nightBox.y], ['click', '1']);
    await user.waitFor(`return ${night}.getAttribute('aria-checked') === 'true'`);
    // Choosing the chosen button again leaves it chosen.
    await user.mouse(['click', '1']);
    await pause(200);
    assert.equal(await user.state(`return ${night}.getAttribute('aria-checked')`), 'true');
    await user.state(`${field('Trade')}.focus()`);
    await user.mouse(['key', 'Down'], ['key', 'Down']);
    await user.waitFor(`return ${field('Trade')}.value === 'Glazier' && ${field('Insured')}.getAttribute('aria-checked') === 'true'`);
    await saveAndWait();
    const values = fieldValues(permit);
    assert.equal(values.Amount, 'u:1234.50');
    assert.equal(values.Trade, 'u:Glazier');
    // LaTeX writes one field per button of the group, each under its name: one is on, the other off.
    const crew = fieldList(permit).filter(([name]) => name === 'Crew').map(([, value]) => value);
    assert.equal(crew[0], '/Off');
    assert.match(crew[1], /N.*i.*g.*h.*t/);
    assert.notEqual(values.Insured, '/Off');
  });

  it('masks and checks built fields, picks a date, and marks an empty required field when saving', async () => {
    await open(request);
    await typeIn('Phone', '(555) 123-45678');
    await user.waitFor(`return ${field('Phone')}.value === '555-123-4567'`);
    await typeIn('Email', 'a@b');
    await user.waitFor(`return ${field('Email')}.title === "Doesn't look like an email address"`);
    await typeIn('Total', '1234.5');
    await user.waitFor(`return ${field('Total')}.value === '$1,234.50'`);
    await typeIn('Lot', 'AB-123');
    await user.waitFor(`return ${field('Lot')}.title === "Doesn't match the required format"`);
    await typeIn('Lot', 'AB-1234');
    await typeIn('Email', 'site@harbour.co');
    await user.waitFor(`return ${field('Lot')}.title === '' && ${field('Email')}.title === ''`);

    // The calendar: a day to the right of today, taken with Return.
    await clickOn(`.pdf-page button[aria-label="Pick a date"]`);
    await user.waitFor(`return !!document.querySelector('[role=dialog][aria-label="Pick a date"]')`);
    await user.mouse(['key', 'Right'], ['key', 'Return']);
    const tomorrow = new Date();
    tomorrow.setDate(tomorrow.getDate() + 1);
    const iso = `${tomorrow.getFullYear()}-${String(tomorrow.getMonth() + 1).padStart(2, '0')}-${String(tomorrow.getDate()).padStart(2, '0')}`;
    await user.waitFor(`return ${field('Start')}.value === ${JSON.stringify(iso)} && !document.querySelector('[role=dialog]')`);

    assert.equal(await user.state(`return document.querySelector('.pdf-page button[title="Sign: signature"]')?.textContent`), '✕ Sign here');
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return ${TOAST}.startsWith('1 required field is empty') && ${field('Permit')}.title === 'Required'`);
    await user.shot('form-fill-built');
    await user.waitFor(`return !${ACTIVE_DIRTY}`, 20000);
    const values = fieldValues(request);
    assert.equal(values.phone, 'u:555-123-4567');
    assert.equal(values.total, 'u:$1,234.50');
    assert.equal(values.start, `u:${iso.slice(5, 7)}/${iso.slice(8, 10)}/${iso.slice(0, 4)}`);
    assert.ok(readFileSync(request).length > 0);
  });
});
