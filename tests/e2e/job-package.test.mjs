import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { startProvider } from './lib/aiStandIn.mjs';
import { startKeyring } from './lib/keyring.mjs';
import { appDataOf } from './lib/kit.mjs';
import { activeTab, builderSteps, button, DIALOG, tabCount, toast, writePdf } from './lib/packageBuilder.mjs';
import { cameraJpeg } from './lib/photos.mjs';
import { choose, chooseEveryFile, pause, typeInto, userOf } from './lib/ui.mjs';

const run = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });

// Pair captions as JSON, single captions as text.
const startCaptioner = () =>
  startProvider((words) =>
    words.includes('{"before"')
      ? '{"before":"Torn roof membrane at the north eave","after":"New membrane sealed at the north eave"}'
      : 'Electric meter base on the east wall',
  );

// A two-page PDF that Ghostscript writes, not our PDF library.
function ghostscriptPdf(path) {
  const ps = `${path}.ps`;
  writeFileSync(ps, '/Helvetica findfont 20 scalefont setfont 72 700 moveto (Scope of work page one) show showpage\n'
    + '72 700 moveto (Scope of work page two) show showpage\n');
  execFileSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite', `-sOutputFile=${path}`, ps]);
}

const METRE = 1 / 111195;

describe('job packages in the real window', () => {
  const profile = makeProfile();
  const docs = join(profile.home, 'Packet docs');
  const photos = join(profile.home, 'Roof photos');
  const currentPdf = join(profile.home, 'Change order.pdf');
  const savedPackage = join(profile.home, 'Maple packet.pdf');
  let keyring;
  let provider;
  let app;
  let user;
  let setSelect;
  let openBuilder;
  let saveActiveAs;

  // The three page checkboxes, the photo layout and the photo page as the setup column shows them.
  const options = `(() => { const d = document.querySelector('${DIALOG}');
                     return [...d.querySelectorAll('input[type=checkbox]')].map((c) => c.checked ? 1 : 0).join('')
                       + ' ' + d.querySelectorAll('select')[1].value + ' ' + d.querySelectorAll('select')[2].value; })()`;

  before(async () => {
    mkdirSync(docs, { recursive: true });
    mkdirSync(photos, { recursive: true });
    await writePdf(join(docs, 'Estimate.pdf'), 3, 'Estimate sheet');
    ghostscriptPdf(join(docs, 'Scope.pdf'));
    await writePdf(currentPdf, 1, 'Change order');
    cameraJpeg(join(photos, 'roof_pre.jpg'), {
      width: 800, height: 600, label: 'PRE', dateTimeOriginal: '2024:05:17 08:30:00', gps: { lat: 45.52, lon: -122.68 },
    });
    cameraJpeg(join(photos, 'roof_post.jpg'), {
      width: 800, height: 600, left: 'green', label: 'POST', dateTimeOriginal: '2024:05:17 15:00:00',
      gps: { lat: 45.52 + 3 * METRE, lon: -122.68 },
    });
    cameraJpeg(join(photos, 'meter.jpg'), { width: 640, height: 480, left: 'gray', label: 'METER' });
    execFileSync('convert', ['-size', '800x600', 'xc:orange', join(photos, 'yard.png')]);

    const data = appDataOf(profile);
    mkdirSync(join(data, 'templates'), { recursive: true });
    writeFileSync(join(data, 'company-kit.json'),
      JSON.stringify({ companyName: 'Harbour Roofing', authorName: 'Sam Field', companyPhone: '555-0100' }));
    await writePdf(join(data, 'templates', 'Safety form-abc.pdf'), 1, 'Site safety form');
    writeFileSync(join(data, 'user-templates.json'),
      JSON.stringify({ templates: [{ file: 'Safety form-abc.pdf', name: 'Site Safety Form' }] }));

    keyring = startKeyring(profile);
    spawnSync('secret-tool', ['store', '--label=Korvenast', 'service', 'Korvenast', 'account', 'anthropic_api_key'], {
      input: 'sk-ant-e2e-packages',
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: keyring.address },
    });
    provider = await startCaptioner();
    app = await RunningApp.start({
      profile,
      args: [currentPdf],
      env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, KORVENAST_AI_PROVIDER_BASE: provider.base },
    });
    user = await userOf(app);
    ({ setSelect, openBuilder, saveActiveAs } = builderSteps(user));
    await user.waitFor(`return ${activeTab} === 'Change order.pdf' && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
  });
  after(async () => {
    await app?.stop();
    provider?.server.close();
    keyring?.stop();
  });

  it('applies each package type’s options and gathers PDFs from the chooser, the tab and a saved template', async () => {
    await openBuilder();
    await user.waitFor(`return document.querySelector('${DIALOG} input[aria-label="Prepared by"]').value === 'Sam Field'`);
    // The start options, then each type's own.
    assert.equal(await user.state(`return ${options}`), '111 large portrait');
    const expected = {
      daily: '000 large portrait',
      closeout: '111 two-up landscape',
      'change-order': '101 grid portrait',
      carrier: '111 before-after landscape',
    };
    for (const [type, shown] of Object.entries(expected)) {
      await setSelect(`${DIALOG} select`, type);
      await user.waitFor(`return ${options} === ${JSON.stringify(shown)}`);
    }
    await typeInto(user, `${DIALOG} input[aria-label="Job / packet name"]`, 'Maple St: roof');
    await typeInto(user, `${DIALOG} input[aria-label="Claim / job #"]`, 'CLM-88');
    assert.equal(await user.state(`return document.querySelector('[data-output-name]').textContent`),
      'Output: Maple St: roof - Carrier / Insurance Packet.pdf');

    await user.state(`${button('Add PDFs')}.click(); document.activeElement.blur()`);
    await chooseEveryFile('Add PDFs', docs);
    await user.waitFor(`return document.querySelectorAll('[data-document-row]').length === 2`, 20000);
    await user.state(`${button('Add current tab')}.click()`);
    await setSelect(`${DIALOG} select[aria-label="My templates"]`, join(appDataOf(profile), 'templates', 'Safety form-abc.pdf'));
    await user.waitFor(`return document.querySelectorAll('[data-document-row]').length === 4`);
    const labels = `[...document.querySelectorAll('[data-document-row] input')].map((i) => i.value)`;
    assert.deepEqual(await user.state(`return ${labels}`), ['Estimate', 'Scope', 'Change order', 'Site Safety Form']);
    await user.shot('job-package-documents');
  });

  const cards = `[...document.querySelectorAll('[data-photo-card]')]`;
  const cardOf = (name) => `${cards}.find((c) => c.querySelector('[data-card-title]').textContent.endsWith(${JSON.stringify(name)}))`;
  const roles = `Object.fromEntries(${cards}.map((c) => [c.querySelector('[data-card-title]').textContent.replace(/^\\d+\\. /, ''), c.querySelector('[data-role-text]').textContent]))`;
  const order = `${cards}.map((c) => c.querySelector('[data-card-title]').textContent.replace(/^\\d+\\. /, ''))`;
  const cardButton = (name, label) =>
    `[...${cardOf(name)}.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)})`;
  const idle = `!document.querySelector('[data-board-status][aria-busy="true"]')`;

  it('arranges, pairs and captions the photos on the board, the AI writing the captions', async () => {
    await user.state(`${button('Add photos')}.click(); document.activeElement.blur()`);
    await chooseEveryFile('Add photos', photos);
    await user.waitFor(`return ${cards}.length === 4 && ${cards}.every((c) => c.querySelector('img'))`, 30000);
    assert.match(await user.state(`return document.querySelector('[data-missing-gps]').textContent`), /^2 photos missing GPS data/);

    await user.state(`${button('Auto-pair')}.click()`);
    await user.waitFor(`return ${idle} && ${roles}.roof_pre === 'Pair 1 · Before'`, 20000);
    assert.deepEqual(await user.state(`return ${roles}`), {
      roof_pre: 'Pair 1 · Before', roof_post: 'Pair 1 · After', meter: 'Not a pair', yard: 'Not a pair',
    });
    assert.match(await user.state(`return document.querySelector('[data-board-message=notice]').textContent`), /^1 pair matched by GPS/);

    // By hand: the two solos back into pairing, the meter paired with the yard, that set moved first.
    await user.state(`${cardButton('meter', 'Use pair')}.click()`);
    await user.state(`${cardButton('yard', 'Use pair')}.click()`);
    await user.state(`${cardButton('meter', 'Choose pair')}.click()`);
    await user.waitFor(`return !!${cardButton('yard', 'Pair with this')}`);
    await user.state(`${cardButton('yard', 'Pair with this')}.click()`);
    await user.waitFor(`return ${roles}.yard === 'Pair 2 · After'`);
    await user.state(`${button('Move set earlier')}.click()`);
    await user.waitFor(`return ${order}.join() === 'meter,yard,roof_pre,roof_post'`);
    assert.equal(await user.state(`return ${roles}.meter`), 'Pair 1 · Before');

    // One caption by hand; the AI writes the rest: the roof pair in one request, the meter in another.
    await typeInto(user, `[data-inspector] textarea`, 'Side yard staging area');
    await user.state(`${button('Auto-caption')}.click()`);
    await user.waitFor(`return ${idle} && document.querySelector('[data-board-status]').textContent.startsWith('Click')`, 20000);
    assert.equal(provider.requests.length, 2);
    const captionOf = async (name) => {
      await user.state(`${cardOf(name)}.querySelector('img').click()`);
      await user.waitFor(`return document.querySelector('[data-inspector] input').value === ${JSON.stringify(name)}`);
      return user.state(`return document.querySelector('[data-inspector] textarea').value`);
    };
    assert.equal(await captionOf('yard'), 'Side yard staging area');
    assert.equal(await captionOf('meter'), 'Electric meter base on the east wall');
    assert.equal(await captionOf('roof_post'), 'New membrane sealed at the north eave');
    await user.shot('job-package-board');
  });

  const qpdfJson = (path) => JSON.parse(run('qpdf', '--json=2', path));

  it('builds the package into a tab whose saved file has its cover, contents, dividers, links, manifest and photos', async () => {
    const tabs = await user.state(`return ${tabCount}`);
    await user.state(`${button('Build package')}.click()`);
    await user.waitFor(`return ${toast} === 'Job package opened: Maple St: roof - Carrier / Insurance Packet.pdf'`, 60000);
    assert.equal(await user.state(`return ${tabCount}`), tabs + 1);
    assert.equal(await user.state(`return ${activeTab}`), 'Maple St roof - Carrier / Insurance Packet.pdf');
    await saveActiveAs(savedPackage);

    assert.match(run('pdfinfo', savedPackage), /Pages:\s+16\n/);
    const text = run('pdftotext', '-layout', savedPackage, '-');
    for (const words of ['Carrier / Insurance Packet', 'Maple St: roof', 'Harbour Roofing', 'Sam Field', 'Table of Contents',
      'p. 3', 'p. 7', 'p. 10', 'p. 12', 'p. 14', 'SECTION 01', 'SECTION 05', 'Site Safety Form', 'Scope of work page two',
      'Photo pair 1', 'Photo pair 2', 'BEFORE', 'AFTER', 'Torn roof membrane at the north eave', 'Side yard staging area']) {
      assert.ok(text.includes(words), words);
    }
    const json = qpdfJson(savedPackage);
    const pages = json.pages.map((page) => page.object);
    const objects = json.qpdf[1];
    const annots = objects[`obj:${pages[1]}`].value['/Annots'];
    const targets = annots.map((ref) => pages.indexOf(objects[`obj:${ref}`].value['/Dest'][0]) + 1);
    assert.deepEqual(targets, [3, 7, 10, 12, 14]);
    const info = Object.values(objects).find((o) => o.value?.['/Producer'] !== undefined || o.value?.['/Keywords'])?.value;
    assert.match(info['/Keywords'], /KorvenastJobPackage:/);
    // Each photo once.
    assert.equal(run('pdfimages', '-list', savedPackage).trim().split('\n').length - 2, 4);
    execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '15', '-l', '15', savedPackage, join('tests/e2e/artifacts', 'job-package-photos')]);
    execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '2', savedPackage, join('tests/e2e/artifacts', 'job-package-front')]);
  });

  it('reopens the saved package and rebuilds it in place from its manifest', async () => {
    await user.mouse(['key', 'ctrl+w']);
    await user.waitFor(`return ${activeTab} === 'Change order.pdf'`);
    // What the dialog holds now is not the package: the manifest brings it back.
    await openBuilder();
    await typeInto(user, `${DIALOG} input[aria-label="Job / packet name"]`, 'Something else');
    await user.state(`document.querySelector('${DIALOG} [aria-label="Close"]').click()`);
    await user.mouse(['key', 'ctrl+o']);
    await choose('Open PDF', savedPackage);
    await user.waitFor(`return ${activeTab} === 'Maple packet.pdf' && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    const tabs = await user.state(`return ${tabCount}`);
    await openBuilder();
    await user.waitFor(`return document.querySelector('${DIALOG} input[aria-label="Job / packet name"]').value === 'Maple St: roof'
                        && ${cards}.length === 4`, 20000);
    assert.equal(await user.state(`return ${order}.join()`), 'meter,yard,roof_pre,roof_post');
    await typeInto(user, `${DIALOG} input[aria-label="Job / packet name"]`, 'Maple St roof phase 2');
    await user.state(`${button('Build package')}.click()`);
    await user.waitFor(`return ${toast} === 'Job package updated: Maple St roof phase 2 - Carrier / Insurance Packet.pdf'`, 60000);
    assert.equal(await user.state(`return ${tabCount}`), tabs);
    // The tab keeps its file: Save writes the rebuilt package over it.
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return !document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`, 20000);
    for (let i = 0; i < 50 && !run('pdftotext', savedPackage, '-').includes('phase 2'); i++) await pause(200);
    assert.match(run('pdftotext', savedPackage, '-'), /Maple St roof phase 2/);
    assert.match(run('pdfinfo', savedPackage), /Pages:\s+16\n/);
  });
});
