import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { appDataOf } from './lib/kit.mjs';
import { makePdf, withMarkups } from './lib/pdfs.mjs';
import { answer, chooseEveryFile, pause, userOf } from './lib/ui.mjs';

const DIALOG = `document.querySelector('[role=dialog]')`;
const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const TABS = `[...document.querySelectorAll('[role=tab]')]`;
// Whether the whole of the element stands inside the tab strip's visible part.
const inStripView = (element) => `(() => {
  const strip = document.querySelector('[role=tablist]').getBoundingClientRect();
  const box = ${element}.getBoundingClientRect();
  return box.left >= strip.left - 0.5 && box.right <= strip.right + 0.5;
})()`;
const ACTIVE_TAB = `document.querySelector('[role=tab][aria-selected=true]')`;

// A paper form as Ghostscript prints it: a line "Owner signature:" with room for the signature and the printed
// "Date:" right after it; the program's own signature field lies over that room.
const FIELD = { x: 180, y: 100, w: 200, h: 40 };
async function signatureForm(path) {
  const page = `${path}.gs.pdf`;
  const baseline = 792 - FIELD.y - 28;
  execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', page, '-c',
    `/Helvetica findfont 12 scalefont setfont 72 ${baseline} moveto (Owner signature:) show ` +
    `${FIELD.x + FIELD.w + 10} ${baseline} moveto (Date:) show showpage`]);
  const field = { id: 'a-owner', page: 1, type: 'formfield', kind: 'signature', name: 'owner_signature',
    color: '#3b82f6', opacity: 1, ...FIELD };
  writeFileSync(path, await withMarkups(readFileSync(page), [field]));
}

// The words poppler finds on the page with their boxes, in points.
function words(path) {
  const html = execFileSync('pdftotext', ['-bbox', path, '-'], { encoding: 'utf8' });
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
    .map(([, xMin, yMin, xMax, yMax, text]) => ({ xMin: +xMin, yMin: +yMin, xMax: +xMax, yMax: +yMax, text }));
}

describe('the window as a desktop user expects it', () => {
  const profile = makeProfile();
  const more = join(profile.home, 'more');
  const form = join(profile.home, 'Owner sign-off.pdf');
  const first = Array.from({ length: 7 }, (_, i) => join(profile.home, `Client estimate ${i + 1} north wing.pdf`));
  let app;
  let user;

  before(async () => {
    mkdirSync(more, { recursive: true });
    for (const path of first) writeFileSync(path, await makePdf({ label: 'Estimate' }));
    for (const name of ['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo', 'Foxtrot']) {
      writeFileSync(join(more, `${name} variation order.pdf`), await makePdf({ label: name }));
    }
    await signatureForm(form);
    const ink = join(profile.root, 'ink.png');
    execFileSync('convert', ['-size', '600x150', 'xc:none', '-stroke', 'black', '-strokewidth', '8', '-fill', 'none',
      '-draw', 'bezier 20,120 150,10 300,140 580,30', `PNG32:${ink}`]);
    mkdirSync(appDataOf(profile), { recursive: true });
    writeFileSync(join(appDataOf(profile), 'signatures.json'), JSON.stringify([{ id: 'sig-1', name: 'Sam Ortiz',
      dataUrl: `data:image/png;base64,${readFileSync(ink).toString('base64')}`, width: 600, height: 150, isInitials: false }]));
    app = await RunningApp.start({ profile, args: [...first, form] });
    user = await userOf(app);
    await user.waitFor(`return ${TABS}.length === 8 && ${TABS}.every((t) => t.getAttribute('aria-busy') !== 'true')`, 30000);
  });
  after(async () => {
    await app?.stop();
  });

  it('keeps the date of a signed field inside the field, clear of the form\'s printed "Date:"', async () => {
    await user.waitFor(`return !!document.querySelector('button[data-sign-field="owner_signature"]')`, 20000);
    await user.click('button[data-sign-field="owner_signature"]');
    await user.waitFor(`return ${DIALOG}?.textContent.includes('Sign this field')`);
    await user.state(`[...${DIALOG}.querySelectorAll('label')].find((l) => l.textContent.includes("today's date")).querySelector('input').click()`);
    await user.state(`${DIALOG}.querySelector('img[alt="Sam Ortiz"]').closest('button').click()`);
    await user.waitFor(`return !${DIALOG}`);
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return ${TOAST}.startsWith('Saved Owner sign-off.pdf')`, 20000);

    const found = words(form);
    const label = found.find((w) => w.text === 'Date:');
    const date = found.find((w) => /^\d{1,2}\/\d{1,2}\/\d{4}$/.test(w.text));
    assert.ok(label && date, JSON.stringify(found));
    assert.ok(date.xMin >= FIELD.x && date.xMax <= FIELD.x + FIELD.w, `the date ${JSON.stringify(date)} lies in the field`);
    assert.ok(date.xMax < label.xMin, `the date ends before the printed label: ${date.xMax} < ${label.xMin}`);
    execFileSync('pdftoppm', ['-png', '-r', '72', '-f', '1', '-l', '1', '-singlefile', form, 'tests/e2e/artifacts/signature-date-field']);
  });

  it('fits eight tabs whole, and scrolls a longer strip with the wheel, the active tab kept in view', async () => {
    const lastOfEight = `${TABS}[7]`;
    assert.equal(await user.state(`return ${inStripView(lastOfEight)}`), true, 'the eighth tab is whole');
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await chooseEveryFile('Open PDF', more);
    await user.waitFor(`return ${TABS}.length === 14 && ${TABS}.every((t) => t.getAttribute('aria-busy') !== 'true')`, 30000);
    assert.equal(await user.state(`return ${inStripView(ACTIVE_TAB)}`), true, 'the newest tab is in view');
    // Ctrl+Tab from the last tab comes round to the first: the strip follows it.
    await user.mouse(['key', 'ctrl+Tab']);
    await user.waitFor(`return ${TABS}[0] === ${ACTIVE_TAB} && ${inStripView(ACTIVE_TAB)}`);
    await user.shot('tabs-many');
    const strip = await user.centre('[role=tablist]');
    await user.mouse(['mousemove', strip.left + strip.w / 2, strip.y], ...Array(12).fill(['click', '5']));
    await user.waitFor(`return ${inStripView(`${TABS}.at(-1)`)}`);
    await user.mouse(['mousemove', strip.left + strip.w / 2, strip.y], ...Array(12).fill(['click', '4']));
    await user.waitFor(`return ${inStripView(`${TABS}[0]`)}`);
  });

  it('closes the AI settings, the Signatures popover and Split with Escape wherever they were opened from', async () => {
    const press = async (css) => {
      const at = await user.centre(css);
      await user.mouse(['mousemove', at.x, at.y], ['click', '1']);
    };
    await press('button[title="AI assistant"]');
    await user.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Open AI settings')`);
    await user.state(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Open AI settings').focus()`);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return ${DIALOG}?.querySelector('h2')?.textContent === 'AI settings'`);
    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !${DIALOG}`);
    await press('button[title="AI assistant"]');
    await user.waitFor(`return ![...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Open AI settings')`);

    await press('button[title="Markup tools"]');
    await user.waitFor(`return !!document.querySelector('.markup-panel button[data-popover="sign"]')`, 10000);
    await press('.markup-panel button[data-popover="sign"]');
    await user.waitFor(`return !!document.querySelector('[role=dialog][aria-label="Signatures"]')`);
    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !document.querySelector('[role=dialog][aria-label="Signatures"]')`);

    await press('button[title="Split document…"]');
    await user.waitFor(`return ${DIALOG}?.textContent.includes('Split ')`);
    // The folder chooser takes the keyboard while it is open; the dialog has it back after.
    const folderButton = `[...${DIALOG}.querySelectorAll('button')].find((b) => b.textContent.includes('Output folder'))`;
    await user.state(`${folderButton}.setAttribute('data-folder-button', '')`);
    await press('[data-folder-button]');
    await answer('Output folder', 'ctrl+l', { type: `${more}/` }, 'Return');
    await user.waitFor(`return ${DIALOG}.textContent.includes(${JSON.stringify(more)})`);
    // Its button is disabled while the part is written, which takes the focus from it.
    await press('[role=dialog] label:nth-of-type(2) input[type=radio]');
    const splitButton = `[...${DIALOG}.querySelectorAll('button')].find((b) => b.textContent === 'Split into 1 file')`;
    await user.state(`${splitButton}.setAttribute('data-split-button', '')`);
    await press('[data-split-button]');
    await user.waitFor(`return ${TOAST} === 'Split into 1 file'`, 20000);
    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !${DIALOG}`);
  });
});
