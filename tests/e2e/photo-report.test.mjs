import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { startProvider } from './lib/aiStandIn.mjs';
import { startKeyring } from './lib/keyring.mjs';
import { cameraJpeg } from './lib/photos.mjs';
import { answer, chooseEveryFile, pause, typeInto, userOf } from './lib/ui.mjs';

const DIALOG = '[role=dialog]';
const button = (label) =>
  `[...document.querySelectorAll('${DIALOG} button')].find((b) => b.textContent.trim().startsWith(${JSON.stringify(label)}))`;
const rowLines = `[...document.querySelectorAll('[data-photo-line]')].map((l) => l.textContent)`;
const fileOrder = `${rowLines}.map((l) => l.split(' · ')[0])`;
const status = `(document.querySelector('[data-report-status]')?.textContent ?? '')`;
const idle = `!document.querySelector('[data-report-status]')`;
const toast = `document.querySelector('[role=status]')?.textContent`;

// Captions by count, and a match for the one location the passes leave open.
const startCaptioner = () =>
  startProvider((words, count) =>
    words.includes('SAME location')
      ? '```json\n{"matches":[{"before":2,"after":1}]}\n```'
      : `Flashing and gutter work documented, view ${count}`,
  );

const METRE = 1 / 111195;
const SITE = { lat: 45.52, lon: -122.68 };
const at = (north) => ({ lat: SITE.lat + north * METRE, lon: SITE.lon });

// Camera photos of three spots: an item-numbered pair, a GPS pair and one spot with two befores and one after.
function makePhotos(folder) {
  mkdirSync(folder, { recursive: true });
  const camera = (name, clock, north, extra = {}) =>
    cameraJpeg(join(folder, name), {
      width: 1200,
      height: 900,
      dateTimeOriginal: `2024:05:17 ${clock}`,
      gps: north === null ? undefined : at(north),
      label: name.split('.')[0],
      ...extra,
    });
  camera('site_001_pre_a.jpg', '08:30:00', 0, { width: 2400, height: 1800, orientation: 6 });
  camera('site_001_post_a.jpg', '15:10:00', 3, { left: 'green' });
  camera('gutter_pre.jpg', '09:00:00', 100);
  camera('gutter_post.jpg', '14:00:00', 102, { left: 'green' });
  camera('deck_pre_1.jpg', '10:00:00', 300);
  camera('deck_pre_2.jpg', '10:05:00', 300);
  camera('deck_post.jpg', '13:00:00', 300, { left: 'green' });
  camera('meter.jpg', '11:00:00', null, { gps: { ...at(50), brokenLatitude: true } });
  execFileSync('convert', ['-size', '800x600', 'xc:orange', join(folder, 'overview.png')]);
  writeFileSync(join(folder, 'IMG_9.HEIC'), Buffer.from('\0\0\0\x18ftypheic'));
}

describe('photo reports in the real window', () => {
  const profile = makeProfile();
  const folder = join(profile.home, 'Job photos');
  const saved = join(profile.home, 'Roof report.pdf');
  let keyring;
  let provider;
  let app;
  let user;

  const chooseFolder = async () => {
    await user.state(`${button('Add photos')}.click(); document.activeElement.blur()`);
    await chooseEveryFile('Add photos', folder);
  };
  const openDialog = async () => {
    await user.click('button[aria-label="Photos"]');
    await user.waitFor(`return document.querySelector('${DIALOG}')?.textContent.includes('New photo report')`);
  };

  before(async () => {
    makePhotos(folder);
    const dataDir = join(profile.dataHome, 'com.korvenast.desktop');
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(join(dataDir, 'company-kit.json'), JSON.stringify({ companyName: 'Harbour Roofing' }));
    keyring = startKeyring(profile);
    spawnSync('secret-tool', ['store', '--label=Korvenast', 'service', 'Korvenast', 'account', 'anthropic_api_key'], {
      input: 'sk-ant-e2e-photos',
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: keyring.address },
    });
    provider = await startCaptioner();
    app = await RunningApp.start({
      profile,
      env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, KORVENAST_AI_PROVIDER_BASE: provider.base, TZ: 'Pacific/Auckland' },
    });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
    provider?.server.close();
    keyring?.stop();
  });

  it('imports the chosen photos with their dates and refuses the HEIC with its message', async () => {
    await openDialog();
    const fields = `[...document.querySelectorAll('${DIALOG} input[aria-label]')].map((i) => i.value).join('|')`;
    await user.waitFor(`return ${fields} === 'Photo Report|||Harbour Roofing'`);
    await chooseFolder();
    await user.waitFor(`return ${rowLines}.length === 9 && ${idle}`, 60000);
    const lines = await user.state(`return ${rowLines}`);
    assert.ok(lines.includes('site_001_pre_a.jpg · 2024-05-17 08:30:00'), lines.join('\n'));
    assert.ok(lines.includes('overview.png · date unknown'), lines.join('\n'));
    assert.equal(
      await user.state(`return document.querySelector('${DIALOG} [role=alert]').textContent`),
      "IMG_9.HEIC: HEIC photos aren't supported yet — export as JPEG from Photos first",
    );
    const jobs = readdirSync(join(profile.runtimeDir, 'korvenast-jobs'));
    assert.equal(jobs.length, 1);
    await user.shot('photo-report-imported');
  });

  it('pairs before and after photos by name and place, then by hand', async () => {
    await user.state(`${button('Auto-pair')}.click()`);
    await user.waitFor(`return !!document.querySelector('[data-pairing-note]') && ${idle}`);
    assert.equal(
      await user.state(`return document.querySelector('[data-pairing-note]').textContent`),
      '2 pairs matched by GPS (filenames: 4 PRE, 3 POST, 2 unmarked), 5 unpaired — AI pair can try the rest by sight.',
    );
    // Pairs by their time, the rest by time, the undated last.
    assert.deepEqual(await user.state(`return ${fileOrder}`), [
      'site_001_pre_a.jpg', 'site_001_post_a.jpg', 'gutter_pre.jpg', 'gutter_post.jpg',
      'deck_pre_1.jpg', 'deck_pre_2.jpg', 'meter.jpg', 'deck_post.jpg', 'overview.png',
    ]);
    const tags = `[...document.querySelectorAll('[data-photo-row]')].map((r) => r.querySelector('[data-pair-tag]')?.textContent ?? '')`;
    assert.deepEqual((await user.state(`return ${tags}`)).slice(0, 4), [
      'Pair 1 · before', 'Pair 1 · after', 'Pair 2 · before', 'Pair 2 · after',
    ]);
    // By hand: the last photo up one place, then paired with the one after it, then unpaired.
    const row = (n) => `document.querySelectorAll('[data-photo-row]')[${n}]`;
    await user.state(`${row(8)}.querySelector('button[title="Move up"]').click()`);
    await user.waitFor(`return ${fileOrder}[7] === 'overview.png'`);
    await user.state(`${row(7)}.querySelector('button[title^="Pair with the next"]').click()`);
    await user.waitFor(`return ${tags}[7] === 'Pair 3 · before' && ${tags}[8] === 'Pair 3 · after'`);
    await user.state(`${row(8)}.querySelector('button[title="Unpair"]').click()`);
    await user.waitFor(`return ${tags}[7] === '' && ${tags}[8] === ''`);
  });

  it('has the AI match the location the passes left open and caption the photos without one', async () => {
    await user.state(`${button('AI pair')}.click()`);
    await user.waitFor(`return document.querySelector('[data-pairing-note]').textContent.includes('by AI') && ${idle}`, 20000);
    assert.equal(
      await user.state(`return document.querySelector('[data-pairing-note]').textContent`),
      '2 pairs matched by GPS, 1 by AI, 3 solo (filenames: 4 PRE, 3 POST, 2 unmarked). Review and adjust anything off.',
    );
    const [request] = provider.requests;
    assert.match(request.words, /^These photos were all taken at the SAME location\./);
    assert.equal(request.maxTokens, 16384);
    const labels = request.blocks.filter((b) => b.type === 'text').map((b) => b.text);
    assert.deepEqual(labels.slice(0, 5), [
      'BEFORE photos (pre-work condition), numbered B1-B2:', 'B1 (file: deck_pre_1.jpg):', 'B2 (file: deck_pre_2.jpg):',
      'AFTER photos (completed work), numbered A1-A1:', 'A1 (file: deck_post.jpg):',
    ]);
    // Downscaled for matching: a JPEG at most 384 px on its long side.
    const image = Buffer.from(request.blocks[2].source.data, 'base64');
    writeFileSync(join(profile.root, 'sent.jpg'), image);
    const size = execFileSync('identify', ['-format', '%w %h', join(profile.root, 'sent.jpg')]).toString();
    assert.equal(Math.max(...size.split(' ').map(Number)), 384);
    assert.deepEqual((await user.state(`return ${fileOrder}`)).slice(4, 7), ['deck_pre_2.jpg', 'deck_post.jpg', 'deck_pre_1.jpg']);

    // One caption typed by hand stays; the AI writes the other eight, one request each.
    await typeInto(user, `${DIALOG} input[placeholder="Caption…"]`, 'North eave before repair');
    await typeInto(user, `${DIALOG} input[placeholder="Report title"]`, 'Harbour Rd: Roof');
    await typeInto(user, `${DIALOG} input[placeholder="Property address"]`, '12 Harbour Rd');
    await typeInto(user, `${DIALOG} input[placeholder="Claim / job number"]`, 'J-4471');
    await user.state(`${button('Auto-caption')}.click()`);
    await user.waitFor(`return ${idle} && [...document.querySelectorAll('${DIALOG} input[placeholder="Caption…"]')].every((i) => i.value !== '')`, 30000);
    const captionRequests = provider.requests.slice(1);
    assert.equal(captionRequests.length, 8);
    assert.match(captionRequests[0].words, /^You caption jobsite photos for a construction photo report titled "Harbour Rd: Roof" at 12 Harbour Rd\. Write ONE/);
    const captions = await user.state(`return [...document.querySelectorAll('${DIALOG} input[placeholder="Caption…"]')].map((i) => i.value)`);
    assert.equal(captions[0], 'North eave before repair');
    assert.equal(captions[1], 'Flashing and gutter work documented, view 2');
  });

  it('asks before Escape or the close button throws the photos, their captions and pairing away', async () => {
    const rows = `document.querySelectorAll('[data-photo-row]').length`;
    const captions = `[...document.querySelectorAll('${DIALOG} input[placeholder="Caption…"]')].map((i) => i.value)`;
    const before = await user.state(`return ${captions}`);
    await user.state(`document.querySelector('${DIALOG} input[placeholder="Report title"]').focus()`);
    await user.mouse(['key', 'Escape']);
    await answer('Discard your work\\?', 'Escape');
    await user.state(`document.querySelector('${DIALOG} button[aria-label="Close"]').click()`);
    await answer('Discard your work\\?', 'Escape');
    await pause(500);
    assert.equal(await user.state(`return ${rows}`), 9);
    assert.deepEqual(await user.state(`return ${captions}`), before);
    assert.equal(await user.state(`return document.querySelector('[data-photo-row] [data-pair-tag]')?.textContent`), 'Pair 1 · before');
  });

  it('builds the report into a new tab with the chosen layout, stamps and header', async () => {
    await user.state(`[...document.querySelectorAll('${DIALOG} [aria-label="Photos per page"] button')].find((b) => b.textContent === '4').click()`);
    await user.state(`[...document.querySelectorAll('${DIALOG} label')].find((l) => l.textContent.startsWith('GPS')).querySelector('input').click()`);
    await user.waitFor(`return document.querySelector('${DIALOG} [aria-pressed=true]').textContent === '4'`);
    await user.shot('photo-report-ready');
    await user.state(`${button('Build report')}.click()`);
    await user.waitFor(`return ${toast} === 'Report built — 9 photos, save or share it from the new tab' && !document.querySelector('${DIALOG}')`, 30000);
    await user.waitFor(`return document.querySelector('[role=tab]')?.textContent.includes('Harbour Rd Roof.pdf')`);
    await user.waitFor(`return !!document.querySelector('.pdf-page canvas')`, 20000);
    await user.shot('photo-report-tab');
    // Closing removed the job folder with the imported copies.
    assert.deepEqual(readdirSync(join(profile.runtimeDir, 'korvenast-jobs')), []);

    await user.mouse(['key', 'ctrl+shift+s']);
    await answer('Save As', 'ctrl+a', { type: saved }, 'Return');
    await user.waitFor(`return ${toast} === 'Saved Roof report.pdf'`, 20000);
    const run = (tool, ...args) => execFileSync(tool, [...args, saved], { encoding: 'utf8' });
    assert.match(run('pdfinfo'), /Pages:\s+3\n/);
    // Each photo embedded once, as the import wrote it: upright and at most 1600 px.
    const images = run('pdfimages', '-list').trim().split('\n').slice(2).map((line) => line.trim().split(/\s+/));
    assert.equal(images.length, 9);
    assert.ok(images.every((columns) => columns[2] === 'image' && columns[8] === 'jpeg'));
    assert.deepEqual(images.map((c) => `${c[3]}x${c[4]}`).sort(), [
      ...Array(7).fill('1200x900'), '1200x1600', '800x600',
    ].sort());
    const text = execFileSync('pdftotext', ['-layout', saved, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const piece of [
      'Harbour Rd: Roof', '12 Harbour Rd · Job J-4471', 'Page 1 of 3', 'Harbour Roofing', 'Generated ',
      'Photo 1 of 9 · 2024-05-17 08:30:00 · 45.52000, -122.68000', 'North eave before repair',
      'Flashing and gutter work documented, view 2', 'Photo 9 of 9 · date unknown',
    ]) {
      assert.ok(text.includes(piece), `no "${piece}" in ${text}`);
    }
    // The photo with the broken latitude has its date and no place.
    assert.match(text, /Photo 8 of 9 · 2024-05-17 11:00:00 (?!·)/);
    execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '1', saved, 'tests/e2e/artifacts/photo-report-page']);
  });

  it('lays out 1, 2 and 6 to a page from the stored settings, and a closed import lands nothing', async () => {
    for (const [perPage, pages] of [['1', 9], ['2', 5], ['6', 2]]) {
      await openDialog();
      await user.waitFor(`return document.querySelector('${DIALOG} input[placeholder="Report title"]')?.value === 'Harbour Rd: Roof'`);
      await user.state(`[...document.querySelectorAll('${DIALOG} [aria-label="Photos per page"] button')].find((b) => b.textContent === '${perPage}').click()`);
      await chooseFolder();
      await user.waitFor(`return ${rowLines}.length === 9 && ${idle}`, 60000);
      await user.state(`${button('Build report')}.click()`);
      await user.waitFor(`return !document.querySelector('${DIALOG}')`, 30000);
      await user.waitFor(`return document.querySelector('input[aria-label="Page number"]')?.nextElementSibling.textContent === 'of ${pages}'`, 20000);
    }
    await openDialog();
    await chooseFolder();
    await user.waitFor(`return ${status}.startsWith('Importing')`, 20000);
    await user.click(`${DIALOG} button[aria-label="Close"]`);
    await user.waitFor(`return !document.querySelector('${DIALOG}')`);
    await pause(3000);
    assert.deepEqual(readdirSync(join(profile.runtimeDir, 'korvenast-jobs')), []);
    await openDialog();
    assert.equal(await user.state(`return document.querySelectorAll('[data-photo-row]').length`), 0);
  });

  it('stops a build when asked: no tab opens, the dialog keeps its photos and says so, the next build runs', async () => {
    // Many copies of one photo, one to a page, so the build has many steps to stop between. The names share no
    // start, so the chooser's location field completes none of them.
    const many = join(profile.home, 'Many photos');
    mkdirSync(many, { recursive: true });
    for (let i = 0; i < 40; i++) copyFileSync(join(folder, 'gutter_pre.jpg'), join(many, `${String(i).padStart(2, '0')} view.jpg`));
    await user.waitFor(`return document.querySelector('${DIALOG} input[placeholder="Report title"]')?.value === 'Harbour Rd: Roof'`);
    await user.state(`[...document.querySelectorAll('${DIALOG} [aria-label="Photos per page"] button')].find((b) => b.textContent === '1').click()`);
    await user.waitFor(`return document.querySelector('${DIALOG} [aria-pressed=true]')?.textContent === '1'`);
    await user.state(`${button('Add photos')}.click(); document.activeElement.blur()`);
    await chooseEveryFile('Add photos', many);
    await user.waitFor(`return ${rowLines}.length === 40 && ${idle}`, 120000);
    const tabs = `document.querySelectorAll('[role=tab]').length`;
    const tabsBefore = await user.state(`return ${tabs}`);
    const jobsBefore = readdirSync(join(profile.runtimeDir, 'korvenast-jobs'));
    const copiesBefore = readdirSync(join(profile.runtimeDir, 'korvenast-jobs', jobsBefore[0])).sort();
    const statuses = await user.watchStatus();
    // Stop is pressed the moment it shows, as a user quick to change their mind would.
    await app.session.executeAsync(`const done = arguments[0];
      const stopButton = () => [...document.querySelectorAll('${DIALOG} [data-report-status] button')].find((b) => b.textContent.trim() === 'Stop');
      const watch = new MutationObserver(() => { const stop = stopButton(); if (stop) { watch.disconnect(); stop.click(); done(true); } });
      watch.observe(document.body, { subtree: true, childList: true });
      ${button('Build report')}.click();`);
    await statuses.shown('Report build stopped', 30000);
    await user.waitFor(`return ${idle} && document.querySelector('[data-report-stopped]')?.textContent === 'Report build stopped — nothing was opened.'`, 30000);
    // The window answers: a caption typed as a user would is taken.
    await typeInto(user, `${DIALOG} input[placeholder="Caption…"]`, 'Stopped once');
    await pause(1500);
    assert.equal(await user.state(`return ${tabs}`), tabsBefore);
    assert.equal(await user.state(`return ${rowLines}.length`), 40);
    assert.deepEqual(readdirSync(join(profile.runtimeDir, 'korvenast-jobs')), jobsBefore);
    assert.deepEqual(readdirSync(join(profile.runtimeDir, 'korvenast-jobs', jobsBefore[0])).sort(), copiesBefore);
    await user.shot('photo-report-stopped');

    await user.state(`${button('Build report')}.click()`);
    await user.waitFor(`return !document.querySelector('${DIALOG}')`, 60000);
    await user.waitFor(`return document.querySelector('input[aria-label="Page number"]')?.nextElementSibling.textContent === 'of 40'`, 30000);
    assert.equal(await user.state(`return ${tabs}`), tabsBefore + 1);
  });

  it('pairs and removes by the list as it stands after rows moved', async () => {
    await openDialog();
    await chooseFolder();
    await user.waitFor(`return ${rowLines}.length === 9 && ${idle}`, 60000);
    const order = await user.state(`return ${fileOrder}`);
    const row = (n) => `document.querySelectorAll('[data-photo-row]')[${n}]`;
    const tags = `[...document.querySelectorAll('[data-photo-row]')].map((r) => r.querySelector('[data-pair-tag]')?.textContent ?? '')`;
    // The third photo up one place: the first row, itself unchanged, is paired with the photo now after it.
    await user.state(`${row(2)}.querySelector('button[title="Move up"]').click()`);
    await user.waitFor(`return ${fileOrder}[1] === ${JSON.stringify(order[2])}`);
    await user.state(`${row(0)}.querySelector('button[title^="Pair with the next"]').click()`);
    await user.waitFor(`return ${tags}[0] === 'Pair 1 · before' && ${tags}[1] === 'Pair 1 · after'`);
    // Removing the after leaves the list without it and its before unpaired.
    await user.state(`${row(1)}.querySelector('button[title="Remove"]').click()`);
    await user.waitFor(`return ${rowLines}.length === 8`);
    assert.deepEqual(await user.state(`return ${fileOrder}`), [order[0], order[1], ...order.slice(3)]);
    assert.deepEqual(await user.state(`return ${tags}`), Array(8).fill(''));
    assert.equal(await user.state(`return ${button('Build report')}.textContent.trim()`), 'Build report (8 photos)');
  });
});
