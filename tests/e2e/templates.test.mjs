import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp, makeProfile } from './lib/app.mjs';
import { appDataOf, buttonNamed, kitSteps, storeKit, storedDoc, toast } from './lib/kit.mjs';
import { answer, choose, userOf } from './lib/ui.mjs';

const run = (cmd, ...args) => execFileSync(cmd, args, { encoding: 'utf8' });

// The /V of each text field qpdf reads from the file (qpdf marks text values with "u:").
function fieldValues(file) {
  const { acroform } = JSON.parse(run('qpdf', '--json=2', '--json-key=acroform', file));
  return Object.fromEntries(acroform.fields.map((field) => [field.fullname, field.value?.replace(/^u:/, '') ?? null]));
}

// The colour of one point of page 1, measured in points from the top-left corner, as Poppler renders it.
function rgbAt(file, x, y) {
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', '1', '-l', '1', '-x', String(x), '-y', String(y), '-W', '1', '-H', '1', file]);
  return [...ppm.subarray(ppm.length - 3)];
}

describe('the template library, filled from the company kit', () => {
  const seat = makeProfile();
  const stored = (key) => storedDoc(seat, key);
  let app;
  let user;
  let press;

  const saveActiveAs = async (file) => {
    await user.mouse(['key', 'ctrl+s']);
    await answer('Save As', 'ctrl+a', { type: file }, 'Return');
    await user.waitFor(`return ${toast}?.startsWith(${JSON.stringify(`Saved ${basename(file)}`)})`, 20000);
  };
  const activeTab = `(document.querySelector('[role=tab][aria-selected=true]')?.textContent ?? '')`;

  before(async () => {
    storeKit(seat);
    app = await RunningApp.start({ profile: seat });
    user = await userOf(app);
    ({ press } = kitSteps(user));
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the built-in templates by category with thumbnails, on the start page and in the library', async () => {
    const manifest = JSON.parse(readFileSync('resources/templates/manifest.json', 'utf8'));
    await user.waitFor(
      `return document.querySelectorAll('[data-start-templates] [data-template-card] img').length === ${manifest.length}`,
      30000,
    );
    await user.shot('templates-start-page');
    await user.click('button[title="Template Library…"]');
    await user.waitFor(`return document.querySelectorAll('[data-library-card] img').length === ${manifest.length}`, 30000);
    const sections = await user.state(
      `return [...document.querySelectorAll('[data-template-section]')].map((s) =>
         [s.dataset.templateSection, [...s.querySelectorAll('[data-library-card]')].map((c) => c.dataset.libraryCard)])`,
    );
    const categories = [...new Set(manifest.map((t) => t.category))];
    assert.deepEqual(
      sections,
      categories.map((category) => [category, manifest.filter((t) => t.category === category).map((t) => t.file)]),
    );
    // No document is open: nothing to add.
    assert.equal(await user.state(`return !!${buttonNamed('Add current document to library')}`), false);
    await user.shot('templates-library');
  });

  it('opens a filled copy of the certificate of completion without a logo', async () => {
    await user.click('[data-library-card="completion-cert.pdf"] button');
    await user.waitFor(`return !document.querySelector('[data-template-library]') && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    assert.equal(await user.state(`return ${activeTab}`), 'Certificate of Completion.pdf');
    const copy = join(seat.root, 'certificate.pdf');
    await saveActiveAs(copy);
    assert.deepEqual(
      Object.fromEntries(
        Object.entries(fieldValues(copy)).filter(([name]) => ['company_name', 'company_address', 'company_contact', 'PreparedBy'].includes(name)),
      ),
      {
        company_name: 'Harbour Roofing',
        company_address: '12 Quay Street, Portside',
        company_contact: '555-0100  |  RC-1  |  RC-2',
        PreparedBy: 'Sam Rivera',
      },
    );
    assert.match(run('pdftotext', copy, '-'), /Harbour Roofing/);
    assert.equal(run('pdfimages', '-list', copy).trim().split('\n').length, 2, 'no image below the header');
  });

  it('stamps the logo into the lookahead and the daily report at their places', async () => {
    // The logo box's centre from the top-left corner of page 1: landscape schedules, portrait forms.
    for (const [file, name, centreY] of [
      ['lookahead.pdf', 'Three-Week Lookahead', 612 - 545.1 - 17.25],
      ['daily-report.pdf', 'Daily Field Report', 792 - 725.1 - 17.25],
    ]) {
      await user.click('button[title="Template Library…"]');
      await user.waitFor(`return !!document.querySelector('[data-library-card="${file}"] button')`);
      await user.click(`[data-library-card="${file}"] button`);
      await user.waitFor(`return ${activeTab} === ${JSON.stringify(`${name}.pdf`)} && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
      const copy = join(seat.root, file);
      await saveActiveAs(copy);
      const images = run('pdfimages', '-list', copy).trim().split('\n').slice(2);
      assert.equal(images.length, 1, `one image in ${file}`);
      assert.match(images[0], /^\s*1\s+\d+\s+image\s+60\s+40\s/);
      const [r, g, b] = rgbAt(copy, Math.round(36 + 17.25), Math.round(centreY));
      assert.ok(b > 150 && r < 60, `the logo's blue at the box in ${file}: ${[r, g, b]}`);
      // The box is 34.5 points square: 60 × 40 scaled to 34.5 × 23, so its top and bottom rows stay white.
      assert.deepEqual(rgbAt(copy, Math.round(36 + 17.25), Math.round(centreY - 15)), [255, 255, 255]);
      execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', copy, `tests/e2e/artifacts/templates-${file.replace('.pdf', '')}`]);
    }
    await user.shot('templates-lookahead-open');
  });

  it('adds a document made elsewhere to My Templates, reopens it from there and deletes it', async () => {
    const made = join(seat.root, 'Site Walk? Notes.pdf');
    const ps = join(seat.root, 'walk.ps');
    writeFileSync(ps, '/Helvetica findfont 24 scalefont setfont 72 700 moveto (Site walk notes) show showpage\n');
    execFileSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite', `-sOutputFile=${made}`, ps]);
    await user.mouse(['key', 'ctrl+o']);
    await choose('Open PDF', made);
    await user.waitFor(`return ${activeTab} === 'Site Walk? Notes.pdf' && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);

    await user.click('button[title="Template Library…"]');
    await press('Add current document to library');
    await user.waitFor(`return ${toast} === '"Site Walk? Notes" added to My Templates'`);
    await user.waitFor(`return document.querySelector('[data-template-section]')?.dataset.templateSection === 'My Templates'
                        && !!document.querySelector('[data-template-section="My Templates"] [data-library-card] img')`, 20000);
    const [{ file, name }] = stored('user-templates').templates;
    assert.equal(name, 'Site Walk? Notes');
    assert.match(file, /^Site Walk Notes-[0-9a-z]+\.pdf$/);
    const folder = join(appDataOf(seat), 'templates');
    assert.deepEqual(readdirSync(folder), [file]);
    assert.match(run('pdftotext', join(folder, file), '-'), /Site walk notes/);
    await user.shot('templates-my-templates');

    const tabs = await user.state(`return document.querySelectorAll('[role=tab]').length`);
    await user.click(`[data-library-card="${file}"] button`);
    await user.waitFor(`return ${activeTab} === 'Site Walk? Notes.pdf' && document.querySelectorAll('[role=tab]').length === ${tabs + 1}`, 20000);
    // A copy: the new tab has no path, so Save asks where to put it.
    await user.mouse(['key', 'ctrl+s']);
    await answer('Save As', 'Escape');

    await user.click('button[title="Template Library…"]');
    await user.waitFor(`return !!document.querySelector('[data-library-card="${file}"]')`);
    await user.click(`button[title="Remove from My Templates"]`);
    await user.waitFor(`return !document.querySelector('[data-template-section="My Templates"]')`);
    assert.deepEqual(stored('user-templates'), { templates: [] });
    assert.deepEqual(readdirSync(folder), []);
  });

  it('shows a user template whose file was removed as missing, and says why it cannot open', async () => {
    writeFileSync(join(appDataOf(seat), 'user-templates.json'), JSON.stringify({ templates: [{ file: 'gone-1.pdf', name: 'Gone' }] }));
    await user.click(`[role=dialog] [aria-label="Close"]`);
    await user.click('button[title="Template Library…"]');
    await user.waitFor(`return document.querySelector('[data-library-card="gone-1.pdf"]')?.textContent.includes('File missing')`, 20000);
    await user.click('[data-library-card="gone-1.pdf"] button');
    await user.waitFor(`return ${toast}?.startsWith('Could not open template: ')`);
    assert.match(await user.state(`return ${toast}`), /gone-1\.pdf|No such file/);
    assert.equal(await user.state(`return !!document.querySelector('[data-template-library]')`), true);
    await user.shot('templates-missing');
    await user.click(`[role=dialog] [aria-label="Close"]`);
  });

  it('keeps the start page pictures for the next start, and shows them from there without drawing them', async () => {
    const manifest = JSON.parse(readFileSync('resources/templates/manifest.json', 'utf8'));
    const { pictures } = stored('template-thumbnails');
    for (const width of [160, 120]) {
      const kept = manifest.map((t) => Object.keys(pictures).find((key) => key.startsWith(`${width}:`) && key.endsWith(`/${t.file}`)));
      assert.equal(kept.filter(Boolean).length, manifest.length, `a picture ${width} wide for each template`);
      for (const key of kept) assert.match(pictures[key].url, /^data:image\/png;base64,/);
    }
    // A stand-in picture under each card's digest: the next start shows it only if it takes the kept pictures.
    const standIn = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    for (const key of Object.keys(pictures)) if (key.startsWith('160:')) pictures[key].url = standIn;
    await app.stop({ keepProfile: true });
    writeFileSync(join(appDataOf(seat), 'template-thumbnails.json'), JSON.stringify({ pictures }));
    app = await RunningApp.start({ profile: seat });
    user = await userOf(app);
    await user.waitFor(
      `const shown = [...document.querySelectorAll('[data-start-templates] [data-template-card] img')];
       return shown.length === ${manifest.length} && shown.every((img) => img.src === ${JSON.stringify(standIn)})`,
      30000,
    );
  });
});
