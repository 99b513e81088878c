import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, drag, press, windowPoint } from './lib/gestures.mjs';
import { withMarkups } from './lib/pdfs.mjs';
import { inkIn, renders } from './lib/renders.mjs';
import { appDataOf } from './lib/kit.mjs';
import { answer, userOf } from './lib/ui.mjs';

const WORDS = 'Δ1 Ø 12″ ≈ 3 m → Łódź';
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const tool = (id) => `.markup-panel button[data-tool="${id}"]`;
const editor = `document.querySelector('[data-annot-text-editor]')`;
const labelEditor = `document.querySelector('.label-editor')`;
const markupText = `[...document.querySelectorAll('.pdf-page[data-page-number="1"] svg.page-markups [data-annot-id]')]
  .map((g) => g.textContent).join('|')`;
const STAMP = { id: 'a-stamp', page: 1, type: 'stamp', color: '#e5484d', opacity: 1, x: 320, y: 420, w: 240, h: 50,
  label: WORDS };

describe('markup text in any script', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Łódź site.pdf');
  let app;
  let user;

  before(async () => {
    // A page from Ghostscript, carrying a stamp whose label is beyond Latin-1.
    const gsPage = join(profile.home, 'gs.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', gsPage,
      '-c', '/Helvetica findfont 16 scalefont setfont 72 720 moveto (Site walk notes) show showpage']);
    writeFileSync(file, await withMarkups(readFileSync(gsPage), [STAMP]));
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && ${markupText}.includes(${JSON.stringify(WORDS)})`,
      20000);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (x, y) => windowPoint(user, 1, x, y);
  // Typed through the keyboard actions, which send any character as its own key.
  const typeWords = async (words) => {
    for (const char of words) await press(app, char);
  };
  const choose = async (id) => {
    await user.click(tool(id));
    await user.waitFor(`return document.querySelector(${JSON.stringify(tool(id))}).getAttribute('aria-pressed') === 'true'`);
  };

  it('types the words into a text box and a callout, saves, and every viewer reads and draws them', async () => {
    await choose('text');
    await drag(app, await at(72, 120), await at(300, 170));
    await user.waitFor(`return !!${editor} && document.activeElement === ${editor}`);
    await typeWords(WORDS);
    await user.waitFor(`return ${editor}.value === ${JSON.stringify(WORDS)}`);
    await click(app, await at(500, 700));
    await user.waitFor(`return !${editor}`);

    await choose('callout');
    await drag(app, await at(100, 300), await at(160, 350));
    await user.waitFor(`return !!${labelEditor} && document.activeElement === ${labelEditor}`);
    await typeWords(WORDS);
    await user.mouse(['key', 'Return']);
    // Callout labels are capitals.
    const calloutWords = WORDS.toUpperCase();
    await user.waitFor(`return ${markupText}.includes(${JSON.stringify(calloutWords)})`);
    await user.shot('text-any-script-screen');

    await user.mouse(['mousemove', 700, 400], ['key', 'ctrl+s']);
    await user.waitFor(`return ${toast}.startsWith('Saved Łódź site.pdf')`, 20000);

    const text = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
    // The text box, the stamp and the callout each read back whole, no character turned into "?".
    assert.equal(text.split(WORDS).length - 1, 2, text);
    assert.ok(text.includes(calloutWords), text);
    assert.ok(!text.includes('?'), text);
    const fonts = execFileSync('pdffonts', [file], { encoding: 'utf8' });
    assert.match(fonts, /DejaVuSans-Bold\S*\s+CID TrueType\s+Identity-H\s+yes/, fonts);
    assert.match(fonts, /DejaVuSans-\d+\s+CID TrueType\s+Identity-H\s+yes/, fonts);

    // Poppler and Ghostscript draw the words from the embedded face, where the text box is.
    for (const [viewer, image] of Object.entries(renders(file))) {
      assert.ok(inkIn(image, { x: 72, y: 120, w: 228, h: 50 }) > 50, `${viewer} draws the text box`);
    }
    execFileSync('pdftoppm', ['-r', '100', '-png', '-singlefile', file, 'tests/e2e/artifacts/text-any-script-poppler']);
  });

  it('shows the words again when the saved file is reopened', async () => {
    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return ${markupText}.split(${JSON.stringify(WORDS)}).length - 1 === 2
      && ${markupText}.includes(${JSON.stringify(WORDS.toUpperCase())})`, 20000);
    await user.shot('text-any-script-reopened');
  });
});

describe('a template filled with a company name in any script', () => {
  const profile = makeProfile();
  const company = 'Żuraw Δ Łódź';
  let app;
  let user;

  before(async () => {
    mkdirSync(appDataOf(profile), { recursive: true });
    writeFileSync(join(appDataOf(profile), 'company-kit.json'), JSON.stringify({ companyName: company,
      companyAddress: 'ul. Piotrkowska 3 → Łódź', companyPhone: '', licenseNumbers: [], authorName: 'Łukasz Żółć',
      logoDataUrl: '' }));
    app = await RunningApp.start({ profile });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  it('opens a filled copy that every viewer reads the kit’s words from', async () => {
    await user.waitFor(`return !!document.querySelector('button[title="Template Library…"]')`, 30000);
    await user.click('button[title="Template Library…"]');
    await user.waitFor(`return !!document.querySelector('[data-library-card="completion-cert.pdf"] button')`, 30000);
    await user.click('[data-library-card="completion-cert.pdf"] button');
    await user.waitFor(`return !document.querySelector('[data-template-library]') && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    const copy = join(profile.root, 'certificate.pdf');
    await user.mouse(['key', 'ctrl+s']);
    await answer('Save As', 'ctrl+a', { type: copy }, 'Return');
    await user.waitFor(`return ${toast}.startsWith('Saved certificate.pdf')`, 20000);
    const text = execFileSync('pdftotext', [copy, '-'], { encoding: 'utf8' });
    for (const words of [company, 'ul. Piotrkowska 3 → Łódź', 'Łukasz Żółć']) assert.ok(text.includes(words), text);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-singlefile', copy, 'tests/e2e/artifacts/text-any-script-template']);
  });
});
