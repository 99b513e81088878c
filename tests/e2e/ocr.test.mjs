import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { addOutlineAndField, scannedLetter, scannedPdf } from './lib/scans.mjs';
import { choose, pause, protectActiveTab, typeInto, userOf } from './lib/ui.mjs';

const run = promisify(execFile);

const BANNER = `(document.querySelector('[data-scan-banner]')?.textContent ?? '')`;
const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const TEXT_LAYER = `[...document.querySelectorAll('.pdf-page .textLayer')].map((l) => l.textContent).join(' ')`;
const ACTIVE_TAB = `(document.querySelector('[role=tab][aria-selected=true]')?.textContent ?? '')`;

describe('scanned documents', () => {
  const profile = makeProfile();
  let log;
  let form;
  let app;
  let user;

  before(async () => {
    log = await scannedPdf(profile.home, 'Daily log', Array.from({ length: 3 }, (_, i) => `Daily report page ${i + 1}`)
      .map((line, i) => (i === 1 ? 'Check static pressure' : line)));
    await addOutlineAndField(log, ['Monday', 'Tuesday', 'Wednesday']);
    form = await scannedPdf(profile.home, 'Permit form', ['Hot work permit']);
    await addOutlineAndField(form, ['Permit'], 'crew');
    app = await RunningApp.start({ profile, args: [log] });
    user = await userOf(app);
    // Every text the banner shows, in order, as the user saw it.
    await user.state(`window.bannerTexts = [];
      new MutationObserver(() => {
        const text = ${BANNER};
        if (text && window.bannerTexts.at(-1) !== text) window.bannerTexts.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  });
  after(async () => {
    await app?.stop();
  });

  it('starts OCR of a scan by itself and offers it again once cancelled', async () => {
    await user.waitFor(`return ${BANNER}.startsWith('Making searchable…')`, 20000);
    await user.click('[data-scan-banner] button[title="Cancel OCR"]');
    await user.waitFor(`return ${BANNER}.includes('This looks like a scanned document')`, 20000);
    assert.equal(await user.state(`return ${TOAST}`), '');
    await user.shot('scan-banner-dark');
  });

  it('makes the scan searchable with live page progress', async () => {
    await user.state(`window.bannerTexts = []`);
    await user.click('[data-scan-banner] button');
    await user.waitFor(`return ${TOAST}.includes('Made searchable')`, 60000);
    const seen = await user.state('return window.bannerTexts');
    // The banner may redraw its offer once more before the click takes effect.
    assert.equal(seen.find((text) => text.startsWith('Making searchable…')), 'Making searchable… preparing 3 pages…');
    assert.ok(seen.some((text) => /^Making searchable… page [1-3] of 3$/.test(text)), seen.join(' | '));
    assert.equal(await user.state(`return ${TOAST}`), 'Made searchable — Save keeps the text layer in the file');
    assert.equal(await user.state(`return ${BANNER}`), '');
    await user.waitFor(`return (${TEXT_LAYER}).includes('Daily report page 1')`, 20000);
    assert.match(await user.state(`return ${ACTIVE_TAB}`), /Daily log\.pdf/);

    await user.click('button[title="Save (Ctrl+S)"]');
    await user.waitFor(`return ${TOAST}.startsWith('Saved Daily log.pdf')`, 20000);
    const { stdout: text } = await run('pdftotext', [log, '-']);
    assert.match(text, /Daily report page 3/);
    assert.match(text, /static pressure/);
    // Find reads the words of the text layer as pdftotext does: a phrase is found where it stands.
    // The saved document settles a moment after the toast: Ctrl+F again if the bar closed with it.
    for (let attempt = 1; !(await user.state(`return !!document.querySelector('input[placeholder="Find in document…"]')`)); attempt++) {
      assert.ok(attempt <= 5, 'the find bar did not open');
      await user.mouse(['key', 'ctrl+f']);
      await pause(1000);
    }
    await typeInto(user, 'input[placeholder="Find in document…"]', 'static pressure');
    await user.waitFor(`return document.querySelector('input[placeholder="Find in document…"]').parentElement.textContent.includes('1 of 1')`);
    await user.waitFor(`return document.querySelector('input[aria-label="Page number"]').value === '2'`);
    await user.mouse(['key', 'Escape']);
    const { stdout: json } = await run('qpdf', ['--json', '--json-key=outlines', log]);
    assert.deepEqual(JSON.parse(json).outlines.map((o) => o.title), ['Monday', 'Tuesday', 'Wednesday']);
  });

  it('makes a scanned form searchable from the toolbar, keeping its fields and bookmarks in the saved copy', async () => {
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', form);
    await user.waitFor(`return ${ACTIVE_TAB}.includes('Permit form.pdf') && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    // A form is never taken for a scan.
    assert.equal(await user.state(`return ${BANNER}`), '');
    await user.click('button[title="Make searchable (OCR) — runs in the background"]');
    await user.waitFor(`return ${BANNER}.startsWith('Making searchable…')`, 10000);
    await user.shot('scan-progress-dark');
    await user.waitFor(`return ${TOAST}.includes('Made searchable')`, 60000);
    await user.waitFor(`return (${TEXT_LAYER}).includes('Hot work permit')`, 20000);

    const password = 'Crew north 7';
    const copy = join(profile.home, 'Permit form (protected).pdf');
    await protectActiveTab(user, password, copy);
    const { stdout: text } = await run('pdftotext', ['-upw', password, copy, '-']);
    assert.match(text, /Hot work permit/);
    const { stdout: json } = await run('qpdf', [`--password=${password}`, '--json', '--json-key=outlines', '--json-key=acroform', copy]);
    const { outlines, acroform } = JSON.parse(json);
    assert.deepEqual(outlines.map((o) => o.title), ['Permit']);
    assert.deepEqual(acroform.fields.map((f) => f.fullname), ['crew']);
  });

  it('finds a phrase of a scanned letter wherever its text holds it, across the lines of the text layer', async () => {
    const letter = await scannedLetter(profile.home, 'Claim letter', [
      'Dear Ms. Patel,',
      'Following our visit we confirm water damage to the ceiling',
      'of the front bedroom. The tenant reported water damage to the',
      'ceiling of the hallway as well, and we found water damage to the ceiling',
      'of the kitchen. Our estimate covers the water damage to the ceiling',
      'in all three rooms and the drying of the roof space.',
    ]);
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', letter);
    await user.waitFor(`return ${ACTIVE_TAB}.includes('Claim letter.pdf')`, 20000);
    await user.waitFor(`return ${TOAST}.includes('Made searchable')`, 60000);
    await user.click('button[title="Save (Ctrl+S)"]');
    await user.waitFor(`return ${TOAST}.startsWith('Saved Claim letter.pdf')`, 20000);
    const { stdout: saved } = await run('pdftotext', [letter, '-']);
    assert.equal(saved.toLowerCase().replace(/\s+/g, ' ').split('water damage to the ceiling').length - 1, 4, saved);

    const counter = `document.querySelector('[data-find-counter]')?.textContent`;
    for (let attempt = 1; !(await user.state(`return !!document.querySelector('input[placeholder="Find in document…"]')`)); attempt++) {
      assert.ok(attempt <= 5, 'the find bar did not open');
      await user.mouse(['key', 'ctrl+f']);
      await pause(1000);
    }
    await typeInto(user, 'input[placeholder="Find in document…"]', 'water damage to the ceiling');
    await user.waitFor(`return ${counter} === '1 of 4'`, 15000);
    // Each match is drawn on the page, the one across the line break in two pieces.
    await user.waitFor(`return document.querySelectorAll('.pdf-page .search-highlight').length >= 5`);
    await user.shot('find-ocr-phrase');
    await user.mouse(['key', 'Escape']);
  });
});
