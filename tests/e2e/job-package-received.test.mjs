import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { appDataOf, storedDoc } from './lib/kit.mjs';
import { activeTab, builderSteps, button, DIALOG, inDialog, tabCount, toast, writePdf } from './lib/packageBuilder.mjs';
import { PDFDocument, StandardFonts } from './lib/pdflib.mjs';
import { choose, pause, typeInto, userOf } from './lib/ui.mjs';

const run = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });
// Where the user is: a zone whose calendar day is most often not the day in UTC.
const ZONE = 'Pacific/Kiritimati';

describe('a received job package and the JSA in the real window', () => {
  const profile = makeProfile();
  const docs = join(profile.home, 'Packet docs');
  const photos = join(profile.home, 'Roof photos');
  let app;
  let user;
  let setSelect;
  let openBuilder;
  let saveActiveAs;

  before(async () => {
    mkdirSync(docs, { recursive: true });
    mkdirSync(photos, { recursive: true });
    await writePdf(join(docs, 'Estimate.pdf'), 1, 'Estimate sheet');
    execFileSync('convert', ['-size', '400x300', 'xc:orange', join(photos, 'yard.png')]);
    mkdirSync(appDataOf(profile), { recursive: true });
    writeFileSync(join(appDataOf(profile), 'company-kit.json'), JSON.stringify({ companyName: 'Harbour Roofing' }));
    app = await RunningApp.start({ profile, env: { TZ: ZONE } });
    user = await userOf(app);
    ({ setSelect, openBuilder, saveActiveAs } = builderSteps(user));
  });
  after(async () => {
    await app?.stop();
  });

  it('reads nothing a package from elsewhere names until re-editing is confirmed, then marks what it cannot use', async () => {
    const crafted = join(profile.home, 'Received packet.pdf');
    const manifest = {
      version: 1,
      meta: { packageType: 'daily', jobName: 'Received', jobAddress: '', customer: '', claimNumber: '', preparedBy: '' },
      pdfs: [
        { path: '/etc/passwd', label: 'Passwords' },
        { path: join(profile.home, 'missing.pdf'), label: 'Missing' },
        { path: join(docs, 'Estimate.pdf'), label: 'Estimate' },
      ],
      photos: [{ sourceId: 'r1', path: join(photos, 'yard.png'), label: 'Yard' }],
      options: { includeCover: true, includeToc: true, includeDividers: true, photoLayout: 'large', photoPageOrientation: 'portrait' },
    };
    const doc = await PDFDocument.create();
    doc.addPage([612, 792]).drawText('Received packet', { x: 72, y: 700, size: 20, font: await doc.embedFont(StandardFonts.Helvetica) });
    doc.setKeywords([`KorvenastJobPackage:${Buffer.from(JSON.stringify(manifest)).toString('base64')}`]);
    writeFileSync(crafted, await doc.save());
    await user.mouse(['key', 'ctrl+o']);
    await choose('Open PDF', crafted);
    await user.waitFor(`return ${activeTab} === 'Received packet.pdf' && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);

    await user.state(`window.__sent = []; const send = window.fetch;
                      window.fetch = (url, init) => { window.__sent.push(String(url) + ' ' + String(init?.body ?? '')); return send(url, init); };`);
    await openBuilder();
    await user.waitFor(`return !!document.querySelector('[data-foreign-package]')`, 20000);
    const named = (sent) => sent.filter((line) => /passwd|missing\.pdf|Estimate\.pdf|yard\.png/.test(line));
    assert.deepEqual(named(await user.state(`return window.__sent`)), []);
    assert.notEqual(await user.state(`return document.querySelector('${DIALOG} input[aria-label="Job / packet name"]').value`), 'Received');
    await user.shot('job-package-received');

    await user.state(`${button('Re-edit package')}.click()`);
    await user.waitFor(`return document.querySelector('${DIALOG} input[aria-label="Job / packet name"]').value === 'Received'`);
    await user.state(`${inDialog('button', 'Documents 3')}.click()`);
    await user.waitFor(`return document.querySelectorAll('[data-document-row]').length === 3`);
    const unavailable = `[...document.querySelectorAll('[data-document-row]')].map((r) => r.textContent.includes('Unavailable'))`;
    assert.deepEqual(await user.state(`return ${unavailable}`), [true, true, false]);
    assert.match(await user.state(`return document.querySelector('${DIALOG}').textContent`), /2 unavailable items are left out/);
    // The system file was only named to the host's judge, which refuses it by its place, the missing one only
    // looked for; the photo that is there is read for its preview.
    const sent = named(await user.state(`return window.__sent`));
    assert.ok(!sent.some((line) => line.includes('passwd') && !line.includes('/package_item_refusal ')), sent.join('\n'));
    assert.ok(!sent.some((line) => line.includes('read_file_bytes') && line.includes('missing.pdf')), sent.join('\n'));
    await user.shot('job-package-unavailable');
  });

  it('opens the JSA builder from the Package Builder and builds the JSA with the local date', async () => {
    const today = new Intl.DateTimeFormat('en-CA', { timeZone: ZONE }).format(new Date());
    await setSelect(`${DIALOG} select`, 'jsa');
    await user.waitFor(`return document.querySelector('${DIALOG}')?.textContent.includes('JSA Builder')
                        && !!document.querySelector('${DIALOG} input[aria-label="Date"]')`, 20000);
    assert.equal(await user.state(`return document.querySelector('${DIALOG} input[aria-label="Date"]').value`), today);
    await typeInto(user, `${DIALOG} input[aria-label="Project / site"]`, 'Maple St roof');
    await typeInto(user, `${DIALOG} input[aria-label="Job #"]`, 'J-77');
    await user.state(`${button('Add hazard')}.click()`);
    await user.waitFor(`return document.querySelectorAll('[data-hazard-card]').length === 4`);
    const last = `[data-hazard-card]:last-child`;
    await typeInto(user, `${last} input[aria-label="Task"]`, 'Rooftop antenna swap');
    await typeInto(user, `${last} textarea[aria-label="Hazard"]`, 'Fall from roof edge');
    await typeInto(user, `${last} textarea[aria-label="Controls / mitigation"]`, 'Tie off to anchor; keep 6 ft from edge.');
    await user.state(`${button('Fall protection')}.click()`);
    await typeInto(user, `${DIALOG} input[aria-label="Crew member 1"]`, 'Ann Lee');
    await typeInto(user, `${DIALOG} input[aria-label="Crew member 2"]`, 'Bo Chen');
    assert.equal(await user.state(`return document.querySelector('[data-jsa-output]').textContent`), 'Output: J-77 - JSA.pdf');
    await user.shot('job-package-jsa');
    await user.state(`${button('Build JSA')}.click()`);
    await user.waitFor(`return ${toast} === 'JSA built - save or share it from the new tab' && ${activeTab} === 'J-77 - JSA.pdf'`, 20000);
    const jsa = join(profile.home, 'J-77 - JSA.pdf');
    await saveActiveAs(jsa);
    const text = run('pdftotext', jsa, '-');
    for (const words of ['JOB SAFETY', 'Rooftop antenna swap', 'Fall from roof edge', 'Tie off to anchor', 'keep 6 ft from edge',
      'Fall protection', 'Hard hat', 'Ann Lee', 'Bo Chen', 'Harbour Roofing', today]) {
      assert.ok(text.includes(words), words);
    }
  });

  it('keeps what was typed in the JSA Builder when it is closed at once, for its next opening', async () => {
    const customer = `document.querySelector('${DIALOG} input[aria-label="Customer"]')`;
    const openJsa = async () => {
      await openBuilder();
      await setSelect(`${DIALOG} select`, 'jsa');
      await user.waitFor(`return ${customer}?.isConnected`, 20000);
    };
    await openJsa();
    await typeInto(user, `${DIALOG} input[aria-label="Customer"]`, 'Lakeside HOA');
    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !document.querySelector('${DIALOG}')`);
    const storedCustomer = () => storedDoc(profile, 'jsa-builder').last.customer;
    for (let i = 0; i < 50 && storedCustomer() !== 'Lakeside HOA'; i++) await pause(100);
    assert.equal(storedCustomer(), 'Lakeside HOA');
    await openJsa();
    assert.equal(await user.state(`return ${customer}.value`), 'Lakeside HOA');
    await user.mouse(['key', 'Escape']);
  });
});

describe('hostile package manifests in the real window', () => {
  const profile = makeProfile();
  const docs = join(profile.home, 'Docs');
  const keyword = (manifest) => `KorvenastJobPackage:${Buffer.from(JSON.stringify(manifest)).toString('base64')}`;
  const manifest = (jobName, pdfs, photos = []) => ({
    version: 1,
    meta: { packageType: 'daily', jobName, jobAddress: '', customer: '', claimNumber: '', preparedBy: '' },
    pdfs,
    photos,
    options: { includeCover: true, includeToc: true, includeDividers: true, photoLayout: 'large', photoPageOrientation: 'portrait' },
  });
  const jobName = `document.querySelector('${DIALOG} input[aria-label="Job / packet name"]')?.value`;
  // Each case: the received file, the Keywords it carries, and what the user sees of it in the Package Builder.
  const cases = [
    {
      file: 'Linked packet.pdf',
      keywords: () =>
        keyword(manifest('Linked', [
          { path: join(docs, 'link.pdf'), label: 'Shadow' },
          { path: join(docs, 'env.pdf'), label: 'Environment' },
          { path: join(docs, 'alias.pdf'), label: 'Alias' },
        ])),
      async check(user) {
        await user.waitFor(`return !!document.querySelector('[data-foreign-package]')`, 20000);
        await user.state(`${button('Re-edit package')}.click()`);
        await user.waitFor(`return ${jobName} === 'Linked' && !!${inDialog('button', 'Documents 3')}`, 20000);
        await user.state(`${inDialog('button', 'Documents 3')}.click()`);
        const unavailable = `[...document.querySelectorAll('[data-document-row]')].map((r) => r.textContent.includes('Unavailable'))`;
        await user.waitFor(`return JSON.stringify(${unavailable}) === '[true,true,false]'`, 20000);
      },
    },
    {
      file: 'Large packet.pdf',
      // About 1.2 MB of manifest: fifty photos with long captions.
      keywords: () =>
        keyword(manifest('Large', [{ path: join(docs, 'Estimate.pdf'), label: 'Estimate' }],
          Array.from({ length: 50 }, (_, i) => ({ sourceId: `p${i}`, path: join(docs, `IMG_${i}.jpg`), caption: `Ridge vent, bay ${i}. `.repeat(1200) })))),
      async check(user) {
        await user.waitFor(`return !!document.querySelector('[data-foreign-package]')`, 20000);
        await user.state(`${button('Re-edit package')}.click()`);
        await user.waitFor(`return ${jobName} === 'Large' && !!${inDialog('button', 'Photos 50')}`, 30000);
      },
    },
    {
      file: 'Broken packet.pdf',
      keywords: () => `KorvenastJobPackage:${Buffer.from('{"version":1,').toString('base64')}`,
      async check(user) {
        await user.waitFor(`return ${toast}?.startsWith("Could not read this package's contents list: it is not JSON")`, 20000);
      },
    },
  ];
  let app;
  let user;

  before(async () => {
    mkdirSync(docs, { recursive: true });
    await writePdf(join(docs, 'Estimate.pdf'), 1, 'Estimate sheet');
    symlinkSync('/etc/shadow', join(docs, 'link.pdf'));
    symlinkSync('/proc/self/environ', join(docs, 'env.pdf'));
    symlinkSync(join(docs, 'Estimate.pdf'), join(docs, 'alias.pdf'));
    for (const c of cases) {
      const doc = await PDFDocument.create();
      doc.addPage([612, 792]).drawText(c.file, { x: 72, y: 700, size: 20, font: await doc.embedFont(StandardFonts.Helvetica) });
      doc.setKeywords([c.keywords()]);
      writeFileSync(join(profile.home, c.file), await doc.save());
    }
    app = await RunningApp.start({ profile, args: cases.map((c) => join(profile.home, c.file)) });
    user = await userOf(app);
    await user.waitFor(`return ${tabCount} === ${cases.length}`, 30000);
  });
  after(async () => {
    await app?.stop();
  });

  for (const c of cases) {
    it(`shows what it can of ${c.file} and reads nothing of the system`, async () => {
      await user.state(`window.__sent = []; const send = window.__fetch ??= window.fetch;
                        window.fetch = (url, init) => { window.__sent.push(String(url) + ' ' + String(init?.body ?? '')); return send(url, init); };`);
      const tab = await user.centre(`[role=tab][title$="${c.file}"]`);
      await user.mouse(['mousemove', tab.x, tab.y], ['click', '1']);
      await user.waitFor(`return ${activeTab}?.includes(${JSON.stringify(c.file)})`);
      await builderSteps(user).openBuilder();
      await c.check(user);
      const sent = await user.state(`return window.__sent`);
      assert.ok(!sent.some((line) => /shadow|environ/.test(line)), sent.join('\n'));
      await user.shot(`hostile-manifest-${c.file.split(' ')[0].toLowerCase()}`);
      await user.mouse(['key', 'Escape']);
      await user.waitFor(`return !document.querySelector('${DIALOG}')`);
    });
  }
});
