import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { answer, pause, userOf, visibleWindows, xdotool } from './lib/ui.mjs';

const PAGE_FIELD = `document.querySelector('input[aria-label="Page number"]')`;
const COUNTER = `document.querySelector('[data-find-counter]')?.textContent`;
const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const DIALOG = `document.querySelector('[role=dialog]')`;

const pdftotext = (path) => execFileSync('pdftotext', [path, '-']).toString();
const qpdfPages = (path) => Number(execFileSync('qpdf', ['--show-npages', path]).toString().trim());

describe('find, batch stamps, split and merge', () => {
  const profile = makeProfile();
  const plans = join(profile.home, 'Plans.pdf');
  const notes = join(profile.home, 'Field Notes.pdf');
  const out = join(profile.home, 'parts');
  let app;
  let user;

  // Clicks the field as a user would, selects what it holds and types over it.
  async function typeInto(css, text) {
    const field = await user.centre(css);
    await user.mouse(['mousemove', field.x, field.y], ['click', '1'], ['key', 'ctrl+a']);
    if (text === '') await user.mouse(['key', 'BackSpace']);
    else await user.mouse(['type', '--delay', '5', text]);
  }

  // Types the path into the file chooser's location and accepts it; a path that completes to a folder
  // first opens it, so Return is pressed until the chooser has gone.
  async function choosePath(title, path) {
    await answer(title, 'ctrl+l', { type: path });
    for (let i = 0; i < 3; i++) {
      if ((await visibleWindows(title)).length === 0) return;
      await xdotool(['key', 'Return']);
      await pause(400);
    }
  }

  const buttonWithText = (text) =>
    `[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;
  async function press(text) {
    await user.waitFor(`return !!${buttonWithText(text)} && !${buttonWithText(text)}.disabled`);
    await user.state(`${buttonWithText(text)}.click()`);
  }

  async function lightShot(name) {
    await user.state(`document.documentElement.classList.remove('dark')`);
    await user.shot(name);
    await user.state(`document.documentElement.classList.add('dark')`);
  }

  before(async () => {
    mkdirSync(out, { recursive: true });
    writeFileSync(plans, await makePdf({ pages: 12 }));
    writeFileSync(notes, await makePdf({ pages: 2, label: 'Note' }));
    app = await RunningApp.start({ profile, args: [plans] });
    user = await userOf(app);
    await user.waitFor(`return document.querySelector('.pdf-page .textLayer')?.textContent.includes('Sheet 1')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  it('finds text, counts the matches and steps through them with wrapping', async () => {
    await user.mouse(['key', 'ctrl+f']);
    await user.waitFor(`return document.activeElement?.placeholder === 'Find in document…'`);
    await user.mouse(['type', '--delay', '5', 'GENERAL']);
    await user.waitFor(`return ${COUNTER} === '1 of 12'`, 15000);
    await user.waitFor(`return !!document.querySelector('.search-highlight.current')`);
    await user.shot('find-dark');
    await lightShot('find-light');
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return ${COUNTER} === '2 of 12'`);
    await user.mouse(['key', 'shift+Return'], ['key', 'shift+Return']);
    await user.waitFor(`return ${COUNTER} === '12 of 12' && ${PAGE_FIELD}.value === '12'`);
    await user.mouse(['key', 'F3']);
    await user.waitFor(`return ${COUNTER} === '1 of 12'`);

    await typeInto('input[aria-label="Find in document"]', '  sheet 7 ');
    await user.waitFor(`return ${COUNTER} === '1 of 1' && ${PAGE_FIELD}.value === '7'`, 15000);
    await typeInto('input[aria-label="Find in document"]', 'no such words');
    await user.waitFor(`return ${COUNTER} === '0 results'`);
    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !document.querySelector('[role=search]')`);
  });

  it('stamps page numbers and Bates numbers, refusing a bad page range', async () => {
    await user.click('button[title^="Batch stamp & numbering"]');
    await user.waitFor(`return !!${DIALOG}`);
    await user.state(`[...document.querySelectorAll('[aria-label=Presets] button')].find((b) => b.textContent === 'Page numbers').click()`);
    await typeInto('input[placeholder="all · 1-3,9-end"]', '0');
    await press('Stamp pages');
    await user.waitFor(`return ${DIALOG}?.textContent.includes('Pages are numbered from 1: "0"')`);
    await typeInto('input[placeholder="all · 1-3,9-end"]', 'all');
    await user.shot('batch-stamp-dark');
    await lightShot('batch-stamp-light');
    await press('Stamp pages');
    await user.waitFor(`return !${DIALOG} && ${TOAST} === 'Stamped 12 pages — Ctrl+Z undoes the whole batch'`);

    await user.click('button[title^="Batch stamp & numbering"]');
    await user.state(`[...document.querySelectorAll('[aria-label=Presets] button')].find((b) => b.textContent === 'Bates').click()`);
    await typeInto('input[placeholder="all · 1-3,9-end"]', '10-12');
    await user.state(`const menu = document.querySelector('[role=dialog] select');
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(menu, 'br');
      menu.dispatchEvent(new Event('change', { bubbles: true }));`);
    await user.waitFor(`return ${DIALOG}.textContent.includes('e.g. KV-0001')`);
    await press('Stamp pages');
    await user.waitFor(`return ${TOAST}.startsWith('Stamped 3 pages')`);
    await user.shot('batch-stamped-dark');

    // Saved over the file, the stamps are in the pages any viewer shows.
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return ${TOAST}.startsWith('Saved Plans.pdf')`);
    const saved = pdftotext(plans).split('\f');
    assert.ok(saved[0].includes('Page 1 of 12') && !saved[0].includes('KV-'), saved[0]);
    assert.ok(saved[11].includes('Page 12 of 12') && saved[11].includes('KV-0003'), saved[11]);
  });

  it('splits the document into files in a chosen folder', async () => {
    await user.click('button[title="Split document…"]');
    await user.waitFor(`return ${DIALOG}?.textContent.includes('Split Plans.pdf')`);
    // Nothing typed yet is no error; a range past the end is one, until it is put right.
    const alert = `(${DIALOG}.querySelector('[role=alert]')?.textContent ?? '')`;
    assert.equal(await user.state(`return ${alert}`), '');
    await typeInto('input[aria-label="Page ranges"]', '1-13');
    await user.waitFor(`return ${alert} === '"1-13" is out of bounds (document has 12 pages)'`);
    await typeInto('input[aria-label="Page ranges"]', '1-4, 5-9, 10-end');
    await user.waitFor(`return ${alert} === ''`);
    await user.waitFor(`return ${DIALOG}.textContent.includes('Files: Plans_part1.pdf … Plans_part3.pdf')`);
    await press('Output folder…');
    await choosePath('Output folder', out);
    await user.waitFor(`return ${DIALOG}.textContent.includes(${JSON.stringify(out)})`);
    await user.shot('split-dark');
    await press('Split into 3 files');
    await user.waitFor(`return ${TOAST} === 'Split into 3 files' && ${DIALOG}.querySelectorAll('[aria-label="Written files"] li').length === 3`, 20000);

    assert.deepEqual([1, 2, 3].map((k) => qpdfPages(join(out, `Plans_part${k}.pdf`))), [4, 5, 3]);
    const first = pdftotext(join(out, 'Plans_part1.pdf'));
    assert.match(first, /Sheet 1 general notes/);
    assert.match(first, /Page 1 of 12/);
    assert.match(first, /Page 4 of 12/);
    const last = pdftotext(join(out, 'Plans_part3.pdf'));
    for (const text of ['Sheet 10 general notes', 'Page 10 of 12', 'Page 12 of 12', 'KV-0001', 'KV-0003']) {
      assert.ok(last.includes(text), `${text} in ${last}`);
    }
    await user.click('[role=dialog] button[aria-label="Close"]');
    await user.waitFor(`return !${DIALOG} && document.querySelectorAll('[role=tab]').length === 1`);
  });

  it('extracts a thumbnail selection beside the parts only once the user agrees to replace one', async () => {
    // Page 1 is current; Ctrl adds pages 2 and 5 to it.
    for (const n of [2, 5]) {
      await user.waitFor(`return !!document.querySelector('[data-thumbnail="${n}"]')`);
      await user.state(`document.querySelector('[data-thumbnail="${n}"]').scrollIntoView({ block: 'nearest' })`);
      const at = await user.centre(`[data-thumbnail="${n}"]`);
      await user.mouse(['mousemove', at.x, at.y], ['keydown', 'ctrl'], ['click', '1'], ['keyup', 'ctrl']);
    }
    await user.waitFor(`return document.querySelectorAll('[data-thumbnail][aria-selected=true]').length === 2`);
    await user.click('button[title="Split document…"]');
    await user.waitFor(`return ${DIALOG}?.textContent.includes('Split Plans.pdf (12 pages)')`);
    const labels = await user.state(`return [...${DIALOG}.querySelectorAll('label')].map((l) => l.textContent.replace(/\\s+/g, ' ').trim())`);
    assert.deepEqual(labels, ['By page ranges', 'Every page', 'Extract thumbnail selection (2 pages)']);
    const extract = await user.centre('[role=dialog] label:nth-of-type(3) input');
    await user.mouse(['mousemove', extract.x, extract.y], ['click', '1']);
    await user.waitFor(`return ${DIALOG}.textContent.includes('File: Plans_part1.pdf') && !!${buttonWithText('Extract 2 pages')}`);

    // The earlier split's first part stays until the user says yes.
    await press('Extract 2 pages');
    await answer('Replace existing files\\?', 'Escape');
    await user.waitFor(`return !${buttonWithText('Extract 2 pages')}.disabled`);
    assert.equal(qpdfPages(join(out, 'Plans_part1.pdf')), 4);
    assert.doesNotMatch(await user.state(`return ${TOAST}`), /Extracted/);
    await press('Extract 2 pages');
    await answer('Replace existing files\\?', 'Return');
    await user.waitFor(`return ${TOAST} === 'Extracted 2 pages to Plans_part1.pdf'`, 20000);
    assert.equal(qpdfPages(join(out, 'Plans_part1.pdf')), 2);
    assert.match(pdftotext(join(out, 'Plans_part1.pdf')), /Sheet 2 general notes[\s\S]*Sheet 5 general notes/);
    assert.equal(qpdfPages(join(out, 'Plans_part2.pdf')), 5);

    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !${DIALOG}`);
  });

  it('merges the open tab and a file with page ranges into a new tab', async () => {
    await user.click('button[title="Merge PDFs…"]');
    await user.waitFor(`return ${DIALOG}?.textContent.includes('Plans.pdf') && ${DIALOG}.textContent.includes('12 pages')`);
    await press('Add PDFs…');
    await choosePath('Add PDFs', notes);
    await user.waitFor(`return ${DIALOG}.textContent.includes('Field Notes.pdf') && ${DIALOG}.textContent.includes('2 pages')`);

    const fields = `[role=dialog] input[placeholder="all — or 1-3, 7, 9-end"]`;
    await typeInto(fields, '14');
    await user.waitFor(`return ${DIALOG}.textContent.includes('"14" is out of bounds (document has 12 pages)')
                        && ${buttonWithText('Merge 2 files')}.disabled`);
    await typeInto(fields, '3, 1-2');
    const second = await user.state(`return [...document.querySelectorAll('${fields}')].length`);
    assert.equal(second, 2);
    await user.state(`document.querySelectorAll('${fields}')[1].setAttribute('data-second', '')`);
    await typeInto('[data-second]', '2');
    await user.shot('merge-dark');
    await lightShot('merge-light');
    await press('Merge 2 files');

    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('Merged.pdf')
                        && ${PAGE_FIELD}?.nextElementSibling.textContent === 'of 4'`, 20000);
    await user.waitFor(`return document.querySelector('.pdf-page[data-page-number="1"] .textLayer')?.textContent.includes('Sheet 3')`);
    assert.equal(await user.state(`return document.querySelectorAll('[role=tab]').length`), 2);
  });

  it('writes the merged tab, stamps carried, through a single-part split', async () => {
    await user.click('button[title="Split document…"]');
    await user.waitFor(`return ${DIALOG}?.textContent.includes('Split Merged.pdf')`);
    await typeInto('input[aria-label="Pages per file"]', '10');
    // The dialog's choices went with the moment the new tab was still loading.
    await user.waitFor(`return ${DIALOG}.textContent.includes('not chosen')`);
    await press('Output folder…');
    await choosePath('Output folder', out);
    await user.waitFor(`return !!${buttonWithText('Split into 1 file')}`);
    await press('Split into 1 file');
    await user.waitFor(`return ${TOAST} === 'Split into 1 file'`, 20000);
    const merged = pdftotext(join(out, 'Merged_part1.pdf'));
    const pages = merged.split('\f');
    assert.ok(pages[0].includes('Sheet 3 general notes') && pages[0].includes('Page 3 of 12'), pages[0]);
    assert.ok(pages[1].includes('Sheet 1 general notes') && pages[1].includes('Page 1 of 12'), pages[1]);
    assert.ok(pages[2].includes('Sheet 2 general notes'), pages[2]);
    assert.ok(pages[3].includes('Note 2 general notes') && !pages[3].includes('Page'), pages[3]);
    assert.equal(qpdfPages(join(out, 'Merged_part1.pdf')), 4);
    await lightShot('split-light');
  });
});
