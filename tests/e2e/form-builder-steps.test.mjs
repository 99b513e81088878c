import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, CONTROL, drag, press, windowPoint } from './lib/gestures.mjs';
import { PDFDocument } from './lib/pdflib.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { pause, userOf } from './lib/ui.mjs';

// Twelve pages of ours with a text field of another program's on the first.
async function formSet() {
  const doc = await PDFDocument.load(await makePdf({ pages: 12 }));
  const form = doc.getForm();
  form.createTextField('Full name').addToPage(doc.getPage(0), { x: 100, y: 792 - 120 - 20, width: 200, height: 20 });
  return doc.save();
}

const field = `document.querySelector('.form-builder-overlay [data-field-id]')`;
const fieldBox = `return ['x', 'y'].map((k) => Number(${field}.querySelector('rect').getAttribute(k)))`;
const undoOn = `!document.querySelector('button[title^="Undo"]').disabled`;
const unsaved = `!document.querySelector('button[title^="Save"]').title.includes('(no changes)')`;
const toolOn = (id) => `document.querySelector('.markup-panel [data-tool="${id}"]')?.getAttribute('aria-pressed') === 'true'`;
const view = `document.querySelector('[data-document-view]')`;
const DELETE = '\uE017';

describe('steps and tools of the form builder', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Permit.pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(file, await formSet());
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="1"] svg.page-markups')`, 20000);
    await user.click('[data-tour="forms"]');
    await user.waitFor(`return !!${field}`, 10000);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (x, y) => windowPoint(user, 1, x, y);

  it('takes no undo step for a press on a field that does not move it, and one when it moves', async () => {
    await user.click('.markup-panel [data-tool="select"]');
    assert.equal(await user.state(`return ${undoOn}`), false, 'adopting the native field is no step');
    const dirtyBefore = await user.state(`return ${unsaved}`);
    await click(app, await at(200, 130));
    await pause(300);
    assert.equal(await user.state(`return ${undoOn}`), false, 'a press that moved nothing took a step');
    assert.equal(await user.state(`return ${unsaved}`), dirtyBefore);
    const [x, y] = await user.state(fieldBox);
    await drag(app, await at(200, 130), await at(200, 230), { steps: 8 });
    await user.waitFor(`return ${undoOn}`);
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`const [x, y] = (() => { ${fieldBox} })(); return x === ${x} && y === ${y}`);
  });

  it('keeps the chosen field tool while the pages scroll, drops it when forms mode ends, and leaves its field to the builder', async () => {
    await user.click('.markup-panel [data-tool="fieldtext"]');
    await user.waitFor(`return ${toolOn('fieldtext')}`);
    // Far enough that the first page's builder goes, and back.
    await user.state(`${view}.scrollTop = ${view}.scrollHeight`);
    await user.waitFor(`return !document.querySelector('.pdf-page[data-page-number="1"] .form-builder-overlay')`);
    await user.state(`${view}.scrollTop = 0`);
    await user.waitFor(`return !!${field}`);
    assert.ok(await user.state(`return ${toolOn('fieldtext')}`), 'the field tool fell back to select');
    await user.click('[data-tour="markup"]');
    await user.waitFor(`return !document.querySelector('.form-builder-overlay')`);
    await user.waitFor(`return ${toolOn('select')}`);
    // The field selected in forms mode stays the builder's: Delete in markup mode leaves it.
    await press(app, DELETE);
    await user.click('[data-tour="forms"]');
    await user.waitFor(`return !!document.querySelector('.form-builder-overlay')`);
    await pause(500);
    assert.ok(await user.state(`return !!${field}`), 'Delete in markup mode took the form field');
  });
  it('remembers a deleted native field, undoably, and leaves it out of the saved file', async () => {
    if (!(await user.state(`return !!document.querySelector('.form-builder-overlay')`))) await user.click('[data-tour="forms"]');
    await user.waitFor(`return !!${field}`, 10000);
    await user.click('.markup-panel [data-tool="select"]');
    await click(app, await at(200, 130));
    await press(app, DELETE);
    await user.waitFor(`return !${field}`);
    // The page's builder mounts again, as after any scroll: the field is not taken over again.
    await user.state(`${view}.scrollTop = ${view}.scrollHeight`);
    await user.waitFor(`return !document.querySelector('.pdf-page[data-page-number="1"] .form-builder-overlay')`);
    await user.state(`${view}.scrollTop = 0`);
    await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="1"] .form-builder-overlay')`);
    await pause(1000);
    assert.ok(await user.state(`return !${field}`), 'the deleted field came back');
    await press(app, 'z', [CONTROL]);
    await user.waitFor(`return !!${field}`);
    await click(app, await at(200, 130));
    await press(app, DELETE);
    await user.waitFor(`return !${field}`);
    await press(app, 's', [CONTROL]);
    await user.waitFor(`return (document.querySelector('[role=status]')?.textContent ?? '').startsWith('Saved Permit.pdf')`, 20000);
    const json = execFileSync('qpdf', ['--json', '--json-key=qpdf', file], { encoding: 'utf8' });
    assert.ok(!json.includes('Full name'), 'the deleted field is still in the saved file');
  });
});
