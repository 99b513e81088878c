import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { click, CONTROL, drag, press, windowPoint } from './lib/gestures.mjs';
import { withMarkups } from './lib/pdfs.mjs';
import { pause, userOf, xdotool } from './lib/ui.mjs';

const markups = `[...document.querySelectorAll('.pdf-page[data-page-number="1"] .markup-layer > [data-annot-id]')]`;
const count = `${markups}.length`;
const toast = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const popover = (label) => `document.querySelector('[role=dialog][aria-label="${label}"]')`;
const panelButton = (kind) => `.markup-panel button[data-popover="${kind}"]`;
const pressed = (kind) => `(document.querySelector('${panelButton(kind)}').getAttribute('aria-pressed') === 'true')`;
const buttonIn = (scope, text) =>
  `[...(${scope}?.querySelectorAll('button') ?? [])].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;

// The markup list the program keeps in the file, read back with qpdf.
function savedMarkups(file) {
  const json = execFileSync('qpdf', ['--show-attachment=vexlit-annotations.json', file], { encoding: 'utf8' });
  return JSON.parse(json).annots;
}

// The colour of one point of a page as poppler draws the file, at 72 dpi.
function pixelAt(file, xPt, yPt) {
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', '1', '-l', '1', file], { maxBuffer: 1 << 24 });
  const header = ppm.subarray(0, 20).toString('latin1').split(/\s+/);
  const width = Number(header[1]);
  const start = ppm.indexOf('\n', ppm.indexOf('\n', ppm.indexOf('\n') + 1) + 1) + 1;
  const at = start + 3 * (Math.round(yPt) * width + Math.round(xPt));
  return [ppm[at], ppm[at + 1], ppm[at + 2]];
}

// The file chooser of the stamp and signature images has no title of its own: it is the one shown window
// that is not the program's.
async function chooseImage(path) {
  let window = '';
  for (let i = 0; i < 100 && !window; i++) {
    const { stdout } = await xdotool(['search', '--onlyvisible', '--name', '.*']).catch(() => ({ stdout: '' }));
    for (const id of stdout.trim().split('\n').filter(Boolean)) {
      const { stdout: name } = await xdotool(['getwindowname', id]).catch(() => ({ stdout: 'Korvenast' }));
      if (name.trim() !== 'Korvenast' && name.trim() !== '') window = id;
      if (!window && /open|choose|file/i.test(name)) window = id;
    }
    if (!window) await pause(100);
  }
  assert.ok(window, 'the file chooser shows');
  const keys = async (...steps) => {
    await xdotool(['windowfocus', '--sync', window]);
    await pause(300);
    for (const step of steps) {
      await xdotool(step.type ? ['type', '--delay', '1', step.type] : ['key', step]);
      await pause(150);
    }
  };
  await pause(700);
  // A busy machine may drop a key while the chooser settles: the path is typed again while it stays open.
  for (let attempt = 1; attempt <= 3; attempt++) {
    await keys('ctrl+l', 'ctrl+a', { type: path });
    await keys('Return');
    for (let i = 0; i < 50; i++) {
      const { stdout } = await xdotool(['search', '--onlyvisible', '--name', '.*']).catch(() => ({ stdout: '' }));
      if (!stdout.includes(window)) return;
      await pause(100);
    }
  }
  throw new Error('the file chooser stays open');
}

describe('stamps, signatures and site presets', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Level 2 plan.pdf');
  const sealPng = join(profile.home, 'seal.JPG'); // a PNG under a JPEG name
  const logoJpeg = join(profile.home, 'Logo.jpeg');
  const notImage = join(profile.home, 'fake.png');
  let app;
  let user;

  before(async () => {
    const gsPage = join(profile.home, 'gs.pdf');
    execFileSync('gs', ['-q', '-sDEVICE=pdfwrite', '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=792', '-o', gsPage,
      '-c', '/Helvetica findfont 14 scalefont setfont 72 740 moveto (Level 2 site plan) show showpage']);
    // A signature field built on the page, as the program saves one.
    const field = { id: 'a-owner-sign', page: 1, type: 'formfield', kind: 'signature', name: 'owner_signature',
      color: '#3b82f6', opacity: 1, x: 320, y: 660, w: 220, h: 50 };
    writeFileSync(file, await withMarkups(readFileSync(gsPage), [field]));
    execFileSync('convert', ['-size', '160x80', 'xc:#d01010', '-fill', 'white', '-pointsize', '28', '-gravity', 'center',
      '-annotate', '0', 'SEAL', `png:${sealPng}`]);
    execFileSync('convert', ['-size', '120x120', 'gradient:#2050d0-#a0c0ff', '-quality', '85', `jpeg:${logoJpeg}`]);
    writeFileSync(notImage, 'GIF89a not a picture at all');
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    // Ready once the field saved in the file is back on the page.
    await user.waitFor(`return !!document.querySelector('.markup-panel') && ${count} === 1`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  const at = (x, y) => windowPoint(user, 1, x, y);
  const openPopover = async (kind, label) => {
    if (!(await user.state(`return !!${popover(label)}`))) await user.click(panelButton(kind));
    await user.waitFor(`return !!${popover(label)}`);
  };
  const clickIn = (label, text) =>
    user.state(`const b = ${buttonIn(popover(label), text)}; b?.click(); return !!b;`).then((ok) => assert.ok(ok, `${text} in ${label}`));
  const placeAt = async (x, y) => {
    const n = await user.state(`return ${count}`);
    await click(app, await at(x, y));
    await user.waitFor(`return ${count} === ${n + 1}`);
  };

  it('places built-in, dated and imported PNG and JPEG stamps by a click, and keeps the recents in order', async () => {
    await openPopover('stamp', 'Stamps');
    assert.equal(await user.state(`return !!${popover('Stamps')}.querySelector('[data-section="recent"]')`), false);
    await clickIn('Stamps', 'APPROVED');
    await user.waitFor(`return !${popover('Stamps')} && ${pressed('stamp')}`);
    await placeAt(150, 150);
    // The picker comes back for the next stamp.
    await user.waitFor(`return !!${popover('Stamps')}`);
    await clickIn('Stamps', 'REVISED {date}');
    await placeAt(150, 260);

    await user.waitFor(`return !!${popover('Stamps')}`);
    await clickIn('Stamps', 'Import…');
    await chooseImage(sealPng);
    await user.waitFor(`return ${popover('Stamps')}?.querySelectorAll('[data-section="custom"] img').length === 1`);
    await clickIn('Stamps', 'Import…');
    await chooseImage(logoJpeg);
    await user.waitFor(`return ${popover('Stamps')}?.querySelectorAll('[data-section="custom"] img').length === 2`);
    await clickIn('Stamps', 'Import…');
    await chooseImage(notImage);
    await user.waitFor(`return ${toast}.startsWith('Could not import image: ')`);
    const names = await user.state(`return [...${popover('Stamps')}.querySelectorAll('[data-section="custom"] img')].map((i) => i.alt)`);
    assert.deepEqual(names, ['seal', 'Logo']);

    await user.state(`${popover('Stamps')}.querySelector('[data-section="custom"] img[alt="seal"]').click()`);
    await placeAt(400, 150);
    await user.waitFor(`return !!${popover('Stamps')}`);
    await user.state(`${popover('Stamps')}.querySelector('[data-section="custom"] img[alt="Logo"]').click()`);
    await placeAt(400, 320);
    await user.waitFor(`return !!${popover('Stamps')}`);
    const recent = await user.state(`return [...${popover('Stamps')}.querySelectorAll('[data-section="recent"] button')].map((b) => b.title)`);
    assert.deepEqual(recent, ['Place Logo', 'Place seal', 'Place REVISED {date}', 'Place APPROVED']);
    await user.shot('stamps-placed');
  });

  it('renames and deletes image stamps, and Escape drops a waiting stamp', async () => {
    await openPopover('stamp', 'Stamps');
    await user.state(`${popover('Stamps')}.querySelector('[data-section="custom"] img[alt="seal"]').closest('[data-stamp-id]').querySelector('button[title="Rename"]').click()`);
    await user.waitFor(`return document.activeElement?.getAttribute('aria-label') === 'Stamp name'`);
    await user.mouse(['key', 'ctrl+a'], ['type', 'Inspection seal'], ['key', 'Return']);
    await user.waitFor(`return !!${popover('Stamps')}.querySelector('img[alt="Inspection seal"]')`);
    await user.state(`${popover('Stamps')}.querySelector('[data-section="custom"] img[alt="Logo"]').closest('[data-stamp-id]').querySelector('button[title="Delete"]').click()`);
    await user.waitFor(`return !${popover('Stamps')}.querySelector('img[alt="Logo"]')`);
    const recent = await user.state(`return [...${popover('Stamps')}.querySelectorAll('[data-section="recent"] button')].map((b) => b.title)`);
    assert.deepEqual(recent, ['Place Inspection seal', 'Place REVISED {date}', 'Place APPROVED']);

    await clickIn('Stamps', 'PAID');
    await user.waitFor(`return ${pressed('stamp')}`);
    await press(app, '\uE00C');
    await user.waitFor(`return !${pressed('stamp')}`);
    const n = await user.state(`return ${count}`);
    await click(app, await at(300, 500));
    await pause(300);
    assert.equal(await user.state(`return ${count}`), n, 'nothing waits to be placed after Escape');
  });

  it('draws, types in each face and uploads signatures, places one and signs the form field', async () => {
    await openPopover('sign', 'Signatures');
    assert.match(await user.state(`return ${popover('Signatures')}.textContent`), /No signatures saved yet/);
    const pad = `document.querySelector('[role=dialog][aria-modal=true]')`;
    const openPad = async () => {
      await openPopover('sign', 'Signatures');
      await clickIn('Signatures', 'New signature…');
      await user.waitFor(`return ${pad}?.textContent.includes('New signature')`);
    };
    await clickIn('Signatures', 'New signature…');
    await user.waitFor(`return ${pad}?.textContent.includes('New signature')`);
    await user.state(`${buttonIn(pad, 'Save signature')}.click()`);
    await user.waitFor(`return ${toast} === 'Nothing to save yet'`);
    const area = await user.centre('canvas[aria-label="Signature drawing area"]');
    const p = (fx, fy) => ({ x: Math.round(area.left + area.w * fx), y: Math.round(area.top + area.h * fy) });
    await drag(app, p(0.1, 0.6), p(0.35, 0.3), { steps: 10 });
    await drag(app, p(0.35, 0.3), p(0.7, 0.7), { steps: 10 });
    await user.state(`${buttonIn(pad, 'Save signature')}.click()`);
    await user.waitFor(`return !${pad}`);

    // Each face renders the typed name differently.
    const typeInPad = async (label, text) => {
      const field = `document.querySelector('input[aria-label="${label}"]')`;
      await user.waitFor(`return !!${field}`);
      await user.state(`${field}.focus()`);
      await user.mouse(['type', text]);
      await user.waitFor(`return ${field}.value === ${JSON.stringify(text)}`);
    };
    const typedPad = async () => {
      await openPad();
      await user.state(`${buttonIn(pad, 'Type')}.click()`);
      await typeInPad('Typed signature', 'Dana Whitlock');
    };
    await typedPad();
    const faces = await user.state(`return Promise.all(['Segoe Script', 'Brush Script MT', 'Ink Free', 'Lucida Handwriting']
      .map(async (f) => { await document.fonts.load('64px "' + f + '"'); const c = document.createElement('canvas').getContext('2d');
        c.font = '64px "' + f + '"'; return Math.round(c.measureText('Dana Whitlock').width); }))`);
    assert.equal(new Set(faces).size, 4, `four different faces: ${faces}`);
    await user.shot('signature-faces');
    const faceTiles = await user.state(`return [...${pad}.querySelectorAll('button[data-font]')].map((b) => b.dataset.font)`);
    assert.equal(faceTiles.length, 4);
    for (const [i, face] of faceTiles.entries()) {
      if (i > 0) await typedPad();
      await user.state(`${pad}.querySelector('button[data-font="${face}"]').click()`);
      await typeInPad('Signature name', face);
      await user.state(`${buttonIn(pad, 'Save signature')}.click()`);
      await user.waitFor(`return !${pad}`);
    }

    await openPad();
    await user.state(`${buttonIn(pad, 'Upload')}.click()`);
    await user.state(`[...${pad}.querySelectorAll('button')].find((b) => b.textContent.startsWith('Choose image'))?.click()`);
    await chooseImage(logoJpeg);
    await user.waitFor(`return !!${pad}.querySelector('img[alt="signature preview"]')`);
    await user.state(`document.querySelector('[role=dialog] input[type=checkbox]').click()`);
    await user.state(`${buttonIn(pad, 'Save signature')}.click()`);
    await user.waitFor(`return !${pad}`);

    await openPopover('sign', 'Signatures');
    const titles = await user.state(`return [...${popover('Signatures')}.querySelectorAll('img')].map((i) => i.alt)`);
    assert.equal(titles.length, 6, `six signatures: ${titles}`);
    assert.deepEqual(titles.slice(1, 5), faceTiles);
    assert.equal(titles[5], 'Initials', 'the upload, marked as initials and not named');
    await user.state(`${popover('Signatures')}.querySelector('img[alt="${faceTiles[0]}"]').click()`);
    await user.waitFor(`return ${pressed('sign')}`);
    await placeAt(150, 450);

    // The field's button opens Sign this field; the signature lands inside the field.
    await user.click('button[data-sign-field="owner_signature"]');
    await user.waitFor(`return document.querySelector('[role=dialog]')?.textContent.includes('Sign this field')`);
    await user.state(`document.querySelector('[role=dialog] img[alt="${faceTiles[1]}"]').closest('button').click()`);
    await user.waitFor(`return !document.querySelector('button[data-sign-field]')`);
    await user.shot('signatures-placed');
  });

  it('adds, edits and deletes site presets, draws each kind and adds the legend', async () => {
    await openPopover('site', 'Site presets');
    await clickIn('Site presets', 'Add');
    await user.waitFor(`return document.activeElement?.getAttribute('aria-label') === 'Preset label'`);
    await user.mouse(['key', 'ctrl+a'], ['type', 'gate c']);
    await user.waitFor(`return document.activeElement.value === 'GATE C'`);
    await user.state(`document.querySelector('[data-preset-editor] button[title="#3b82f6"]').click()`);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return !document.querySelector('[data-preset-editor]') && ${buttonIn(popover('Site presets'), 'GATE C')} !== undefined`);
    // Spotter goes.
    await user.state(`document.querySelector('button[data-preset="spotter"]').parentElement.querySelector('button[title="Edit preset"]').click()`);
    await user.waitFor(`return !!document.querySelector('[data-preset-editor="spotter"]')`);
    await user.state(`document.querySelector('[data-preset-editor] button[title="Delete preset"]').click()`);
    await user.waitFor(`return !document.querySelector('button[data-preset="spotter"]')`);

    const drawWith = async (id, from, to) => {
      await openPopover('site', 'Site presets');
      await user.state(`document.querySelector('button[data-preset="${id}"]').click()`);
      await user.waitFor(`return !${popover('Site presets')} && ${pressed('site')}`);
      const n = await user.state(`return ${count}`);
      await drag(app, await at(...from), await at(...to), { steps: 8 });
      await user.waitFor(`return ${count} === ${n + 1}`);
    };
    await drawWith('crane', [120, 560], [180, 600]);
    await drawWith('staging', [260, 540], [340, 590]);
    await drawWith('access', [380, 520], [520, 560]);
    await drawWith('overhead', [60, 640], [280, 640]);
    const gate = await user.state(`return [...document.querySelectorAll('button[data-preset]')].find((b) => b.textContent === 'GATE C').dataset.preset`);
    await drawWith(gate, [430, 400], [500, 460]);
    await press(app, '\uE00C');
    await openPopover('site', 'Site presets');
    await clickIn('Site presets', 'Add legend to this page');
    await user.waitFor(`return !${popover('Site presets')}`);
    // On screen a legend shows its swatches: its frame and one per preset used.
    assert.equal(await user.state(`return ${markups}.at(-1).querySelectorAll('rect').length`), 6);
    await user.shot('site-presets');
  });

  it('saves the stamps and signatures for other viewers, and keeps the libraries across a restart', async () => {
    await press(app, 's', [CONTROL]);
    await user.waitFor(`return ${toast}.startsWith('Saved Level 2 plan.pdf')`, 20000);
    const saved = savedMarkups(file);
    const stamps = saved.filter((a) => a.type === 'stamp');
    const approved = stamps.find((a) => a.label === 'APPROVED');
    assert.ok(approved, 'the APPROVED badge is saved');
    assert.ok(stamps.some((a) => /^REVISED \S*\d/.test(a.label ?? '')), 'the dated badge carries the date');
    const seal = stamps.find((a) => a.imageData);
    assert.ok(seal.imageData.startsWith('data:image/png;base64,'), 'a PNG named .JPG is kept as PNG');
    assert.ok(stamps.some((a) => a.imageData?.startsWith('data:image/jpeg;base64,')));
    const signatures = saved.filter((a) => a.type === 'signature');
    assert.equal(signatures.length, 2);
    const signed = signatures.find((a) => a.x >= 320 && a.y >= 660);
    assert.ok(signed && signed.x + signed.w <= 540 && signed.y + signed.h <= 710, 'the signature fits the field');
    const legends = saved.filter((a) => a.type === 'legend');
    assert.deepEqual(legends.flatMap((a) => a.entries.map((e) => e.label)),
      ['CRANE', 'STAGING', 'ACCESS ROUTE', 'OVERHEAD LINES', 'GATE C']);
    const json = execFileSync('qpdf', ['--json', '--json-key=qpdf', file], { encoding: 'utf8', maxBuffer: 1 << 26 });
    for (const annot of [...stamps, ...signatures]) assert.ok(json.includes(annot.id), `${annot.type} ${annot.id} has its /NM`);
    // Drawn for other viewers: the badge's green frame, the seal's red, ink in the signed field.
    const frame = [-1, 0, 1, 2].map((dx) => pixelAt(file, approved.x + dx, approved.y + approved.h / 2));
    const [r, g, b] = frame.sort((p, q) => q[1] - q[0] - (p[1] - p[0]))[0];
    assert.ok(g > r + 30 && g > b, `the badge frame is green: ${r},${g},${b}`);
    const [sr, sg, sb] = pixelAt(file, seal.x + 8, seal.y + 8);
    assert.ok(sr > 150 && sg < 80 && sb < 80, `the seal is drawn red: ${sr},${sg},${sb}`);
    execFileSync('pdftoppm', ['-r', '72', '-png', '-f', '1', '-l', '1', file, join('tests/e2e/artifacts', 'stamps-saved')]);

    await app.stop({ keepProfile: true });
    app = await RunningApp.start({ profile, args: [file] });
    user = await userOf(app);
    await user.waitFor(`return !!document.querySelector('.markup-panel') && ${count} > 0`, 20000);
    await openPopover('stamp', 'Stamps');
    const recent = await user.state(`return [...${popover('Stamps')}.querySelectorAll('[data-section="recent"] button')].map((b) => b.title)`);
    assert.deepEqual(recent, ['Place PAID', 'Place Inspection seal', 'Place REVISED {date}', 'Place APPROVED']);
    await openPopover('sign', 'Signatures');
    assert.equal(await user.state(`return ${popover('Signatures')}.querySelectorAll('img').length`), 6);
    await openPopover('site', 'Site presets');
    const chips = await user.state(`return [...document.querySelectorAll('button[data-preset]')].map((b) => b.textContent)`);
    assert.ok(chips.includes('GATE C') && !chips.some((c) => c.startsWith('SPOTTER')), `${chips}`);
  });
});
