import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { drag, windowPoint } from './lib/gestures.mjs';
import { appDataOf, storeKit } from './lib/kit.mjs';
import { activeTab, builderSteps, button, DIALOG, toast } from './lib/packageBuilder.mjs';
import { convertWithLibreOffice, withMarkups } from './lib/pdfs.mjs';
import { answer, typeInto, userOf } from './lib/ui.mjs';

const run = (tool, args) => execFileSync(tool, args, { encoding: 'utf8' });

// A document LibreOffice Writer makes from a web page; its first line starts at Writer's top-left margin.
function libreOfficePdf(folder, name, html) {
  const source = join(tmpdir(), `${name}-${process.pid}.html`);
  writeFileSync(source, `<html><body>${html}</body></html>`);
  convertWithLibreOffice(source, folder);
  const made = join(folder, `${name}.pdf`);
  renameSync(join(folder, `${name}-${process.pid}.pdf`), made);
  return made;
}

// Each field's full name and text value as qpdf reads them.
function fieldValues(path) {
  const { stdout, status } = spawnSync('qpdf', ['--json', '--json-key=acroform', path], { encoding: 'utf8' });
  assert.ok(status === 0 || status === 3, `qpdf exited with ${status}`);
  return Object.fromEntries(JSON.parse(stdout).acroform.fields.map((f) => [f.fullname, f.value?.replace(/^u:/, '')]));
}

/** The 1-based page of the file whose text holds the words. */
function pageWith(path, words) {
  const pages = run('pdftotext', [path, '-']).split('\f');
  const index = pages.findIndex((text) => text.includes(words));
  assert.ok(index >= 0, `no page holds ${words}`);
  return index + 1;
}

/** Grey pixels of a page region (points from the top-left corner), as poppler draws it at 72 dpi. */
function greyRegion(path, page, { x, y, w, h }) {
  return execFileSync('pdftoppm', ['-gray', '-r', '72', '-f', String(page), '-l', String(page), '-x', String(x), '-y', String(y),
    '-W', String(w), '-H', String(h), '-singlefile', path]);
}

// The logo box of a template's first page (36, 725.1, 34.5 pt square from the lower-left), from the top-left.
function logoBox(path) {
  const height = Number(/Page size:\s+[\d.]+ x ([\d.]+)/.exec(run('pdfinfo', [path]))[1]);
  return { x: 36, y: Math.floor(height - 725.1 - 34.5), w: 35, h: 36 };
}

describe('a job package of filled copies of a user template and a client document', () => {
  const profile = makeProfile();
  const docs = join(profile.home, 'Job docs');
  const packagePath = join(profile.home, 'Package.pdf');
  let contract;
  let app;
  let user;
  let steps;

  // The template's tab labels the field by its markup, the package by its name.
  const field = `.pdf-page [aria-label$="customer" i]`;
  const customerValues = `[...document.querySelectorAll('${field}')].map((f) => f.value)`;

  before(async () => {
    mkdirSync(docs, { recursive: true });
    storeKit(profile);
    contract = libreOfficePdf(docs, 'Contract', '<p style="font-size:22pt">AGREEMENT between Harbour Roofing and the owner</p>'
      + ['Scope: replace the roof membrane', 'Price: as quoted', 'Schedule: May', 'Warranty: ten years', 'Payment: on completion']
        .map((line) => `<p style="font-size:16pt">${line}</p>`).join(''));
    // The user's own work order: a LibreOffice page with a field built in this program, kept in My Templates.
    const sheet = libreOfficePdf(profile.home, 'Work order sheet', '<p style="font-size:22pt">WORK ORDER</p>');
    const customer = {
      id: 'a-customer', page: 1, color: '#3b82f6', opacity: 1, type: 'formfield', kind: 'text', label: 'Customer',
      name: 'customer', x: 72, y: 200, w: 240, h: 22,
    };
    const templates = join(appDataOf(profile), 'templates');
    mkdirSync(templates, { recursive: true });
    writeFileSync(join(templates, 'Work Order-abc.pdf'), await withMarkups(readFileSync(sheet), [customer]));
    writeFileSync(join(appDataOf(profile), 'user-templates.json'),
      JSON.stringify({ templates: [{ file: 'Work Order-abc.pdf', name: 'Work Order' }] }));
    app = await RunningApp.start({ profile, args: [contract] });
    user = await userOf(app);
    steps = builderSteps(user);
  });
  after(async () => {
    await app?.stop();
  });

  // Types as a user does, into the field under the pointer, and leaves it with Tab.
  const typeInField = async (css, text) => {
    const box = await user.centre(css);
    await user.mouse(['mousemove', box.x, box.y], ['click', '1']);
    await user.waitFor(`return document.activeElement === document.querySelector(${JSON.stringify(css)})`, 5000);
    await user.mouse(['key', 'ctrl+a'], ['type', text], ['key', 'Tab']);
  };

  it('saves two filled copies of the template, and packages them with the contract, each copy keeping its values', async () => {
    for (const [copy, customer] of [['CO 1', 'Alder Homes'], ['CO 2', 'Birch Builders']]) {
      await user.click('button[title="Template Library…"]');
      await user.waitFor(`return !!document.querySelector('[data-library-card="Work Order-abc.pdf"] button')`, 20000);
      await user.click('[data-library-card="Work Order-abc.pdf"] button');
      await user.waitFor(`return ${activeTab} === 'Work Order.pdf' && !!document.querySelector('${field}')`, 20000);
      await typeInField(field, customer);
      await user.mouse(['key', 'ctrl+s']);
      await answer('Save As', 'ctrl+a', { type: join(docs, `${copy}.pdf`) }, 'Return');
      await user.waitFor(`return ${activeTab} === '${copy}.pdf'`, 20000);
    }
    assert.deepEqual(fieldValues(join(docs, 'CO 2.pdf')), { customer: 'Birch Builders' });

    // Each document from its own tab.
    for (const name of ['CO 1.pdf', 'CO 2.pdf', 'Contract.pdf']) {
      await user.state(`document.querySelector('[data-picked]')?.removeAttribute('data-picked');
        [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.startsWith(${JSON.stringify(name)})).setAttribute('data-picked', '')`);
      const tab = await user.centre('[role=tab][data-picked]');
      await user.mouse(['mousemove', tab.x, tab.y], ['click', '1']);
      await user.waitFor(`return ${activeTab}?.startsWith(${JSON.stringify(name)})`);
      await steps.openBuilder();
      await user.state(`${button('Add current tab')}.click()`);
      await user.state(`document.querySelector('${DIALOG} [aria-label="Close"]').click()`);
      await user.waitFor(`return !document.querySelector('${DIALOG}')`);
    }
    await steps.openBuilder();
    await user.waitFor(`return document.querySelectorAll('[data-document-row]').length === 3`, 20000);
    await user.state(`${button('Build package')}.click()`);
    await user.waitFor(`return ${toast}?.startsWith('Job package opened')`, 60000);
    await steps.saveActiveAs(packagePath);
    assert.deepEqual(fieldValues(packagePath), { 'CO 1.customer': 'Alder Homes', 'CO 2.customer': 'Birch Builders' });

    // The window shows each copy's own value, and a value typed into the second goes to that copy only.
    const pages = run('pdftotext', [packagePath, '-']).split('\f').flatMap((text, i) => (text.includes('WORK ORDER') ? [i + 1] : []));
    assert.equal(pages.length, 2);
    const fieldOn = (page) => `.pdf-page[data-page-number="${page}"] [aria-label$="customer" i]`;
    for (const [page, value] of [[pages[0], 'Alder Homes'], [pages[1], 'Birch Builders']]) {
      await user.state(`document.querySelector('.pdf-page[data-page-number="${page}"]').scrollIntoView({ block: 'start' })`);
      await user.waitFor(`return document.querySelector(${JSON.stringify(fieldOn(page))})?.value === ${JSON.stringify(value)}`, 20000);
    }
    await user.shot('job-package-sections-copy-2');
    await typeInField(fieldOn(pages[1]), 'Cedar Works');
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return !document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`, 20000);
    assert.deepEqual(fieldValues(packagePath), { 'CO 1.customer': 'Alder Homes', 'CO 2.customer': 'Cedar Works' });
  });

  it('leaves the contract’s lines uncovered, the logo only on the package’s cover', () => {
    const page = pageWith(packagePath, 'AGREEMENT');
    const box = logoBox(contract);
    const original = greyRegion(contract, 1, box);
    assert.deepEqual(greyRegion(packagePath, page, box), original);
    // Its lines do start in that corner, so a logo there would cover them.
    assert.ok([...original.subarray(-box.w * box.h)].some((v) => v < 128), 'lines of the contract start under the logo box');
    assert.ok(run('pdfimages', ['-list', '-f', '1', '-l', '1', packagePath]).trim().split('\n').length > 2, 'the cover has the logo');
  });

  it('keeps what was typed in the builder when it is opened again, and moves markups with their pages on a rebuild', async () => {
    const before = pageWith(packagePath, 'AGREEMENT');
    await user.state(`document.querySelector('.pdf-page[data-page-number="${before}"]').scrollIntoView({ block: 'start' })`);
    await user.waitFor(`return !!document.querySelector('.pdf-page[data-page-number="${before}"] svg.page-markups')`, 20000);
    await user.click('.markup-panel button[data-tool="rect"]');
    await drag(app, await windowPoint(user, before, 300, 300), await windowPoint(user, before, 400, 360));
    await user.waitFor(`return document.querySelector('.pdf-page[data-page-number="${before}"] svg.page-markups')?.dataset.markupCount === '1'`);

    await steps.openBuilder();
    const labels = `[...document.querySelectorAll('[data-document-row] input')].map((i) => i.value)`;
    await user.waitFor(`return ${labels}.join() === 'CO 1,CO 2,Contract'`, 20000);
    await typeInto(user, `[data-document-row]:nth-child(3) input`, 'Signed contract');
    // Up to the top, then closed and opened again: the order and the title are still there.
    for (let i = 0; i < 2; i++) {
      await user.state(`document.querySelectorAll('[data-document-row]')[${2 - i}].querySelector('button[title="Move up"]').click()`);
    }
    await user.state(`document.querySelector('${DIALOG} [aria-label="Close"]').click()`);
    await user.waitFor(`return !document.querySelector('${DIALOG}')`);
    await steps.openBuilder();
    await user.waitFor(`return ${labels}.join() === 'Signed contract,CO 1,CO 2'`, 20000);

    await user.state(`${button('Build package')}.click()`);
    await user.waitFor(`return ${toast}?.startsWith('Job package updated')`, 60000);
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return !document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`, 20000);
    const after = pageWith(packagePath, 'AGREEMENT');
    assert.notEqual(after, before);
    // The box is saved (as the stamp other viewers draw) on the contract's page, and on no other.
    const json = JSON.parse(run('qpdf', ['--json=2', packagePath]));
    const objects = json.qpdf[1];
    const value = (item) => (typeof item === 'string' && item.endsWith(' R') ? objects[`obj:${item}`]?.value : item);
    const squares = json.pages.map((page) => (value(value(page.object)['/Annots']) ?? [])
      .filter((ref) => value(ref)?.['/Subtype'] === '/Stamp').length);
    assert.deepEqual(squares.flatMap((n, i) => (n > 0 ? [[i + 1, n]] : [])), [[after, 1]]);

    // With the contract taken out, its markup goes with it, and the message says so.
    await steps.openBuilder();
    await user.waitFor(`return ${labels}.join() === 'Signed contract,CO 1,CO 2'`, 20000);
    await user.state(`document.querySelector('[data-document-row] button[title="Remove"]').click()`);
    await user.state(`${button('Build package')}.click()`);
    await user.waitFor(`return ${toast}?.startsWith('Job package updated')`, 60000);
    assert.match(await user.state(`return ${toast}`), /\. 1 markup was on pages no longer in the package and removed$/);
    assert.equal(await user.state(`return [...document.querySelectorAll('svg.page-markups')].reduce((n, svg) => n + Number(svg.dataset.markupCount ?? 0), 0)`), 0);
  });
});
