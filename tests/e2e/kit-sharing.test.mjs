import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp, makeProfile } from './lib/app.mjs';
import { buttonNamed, kitField, kitSteps, storeKit, storedDoc, toast } from './lib/kit.mjs';
import { vastPng } from './lib/photos.mjs';
import { answer, choose, userOf } from './lib/ui.mjs';

describe('a company kit shared from one seat to another', () => {
  const office = makeProfile();
  const seat = makeProfile();
  const kitFile = join(office.root, 'Harbour Roofing.kvkit');
  let app;
  let user;
  let steps;

  const start = async (profile) => {
    app = await RunningApp.start({ profile });
    user = await userOf(app);
    steps = kitSteps(user);
  };

  before(async () => {
    storeKit(office);
    await start(office);
  });
  after(async () => {
    await app?.stop();
  });

  it('edits the kit, storing each change, and exports it', async () => {
    await steps.openCompanyKit();
    await steps.typeInto(kitField('Phone'), '555-0199');
    assert.equal(storedDoc(office, 'company-kit').companyPhone, '555-0199');
    // A JPEG saved under a .png name, as phones and chat apps do: stored as what its bytes are.
    const logo = join(office.root, 'Harbour logo.png');
    execFileSync('convert', ['-size', '80x40', 'xc:#c04010', `JPEG:${logo}`]);
    await steps.press('Replace');
    await choose('Choose a logo', logo);
    await user.waitFor(`return ${toast} === 'Company logo saved'`);
    assert.match(storedDoc(office, 'company-kit').logoDataUrl, /^data:image\/jpeg;base64,\/9j\//);
    await steps.press('Export');
    await answer('Export Company Kit', 'ctrl+a', { type: kitFile }, 'Return');
    await user.waitFor(`return ${toast} === 'Company Kit exported — share it with every seat'`, 20000);
    assert.deepEqual(execFileSync('unzip', ['-Z1', kitFile], { encoding: 'utf8' }).trim().split('\n'), [
      'company-kit.json',
      'site-presets.json',
      'stamps.json',
      'manifest.json',
    ]);
    await app.stop({ keepProfile: true });
  });

  it('imports it on a fresh profile after its preview, presets and stamps included', async () => {
    await start(seat);
    await steps.openCompanyKit();
    await steps.press('Import .kvkit');
    await choose('Import Company Kit', kitFile);
    await user.waitFor(`return !!document.querySelector('[data-kit-import]')`, 20000);
    assert.deepEqual(await steps.previewLines(), [
      'Company details: Harbour Roofing',
      'Your name: Sam Rivera (yours is empty)',
      'Markup presets: 1 preset (replaces yours)',
      'Custom stamps: 1 stamp (replaces yours)',
    ]);
    await user.shot('kit-import-preview');
    await steps.press('Apply kit');
    await user.waitFor(`return ${toast} === 'Company Kit applied' && ${kitField('Phone')}?.value === '555-0199'`);
    for (const key of ['company-kit', 'site-presets', 'stamps']) {
      assert.deepEqual(storedDoc(seat, key), storedDoc(office, key), key);
    }

    // The kit's stamp and preset are in their pickers at once.
    await user.click('[role=dialog] button[aria-label=Close]');
    await user.waitFor(`return !document.querySelector('[role=dialog]')`);
    await user.click('button[title="New blank PDF (Ctrl+N)"]');
    await user.waitFor(`return !!document.querySelector('.markup-panel button[data-popover="stamp"]')`, 20000);
    await user.click('.markup-panel button[data-popover="stamp"]');
    await user.waitFor(`return !!document.querySelector('[role=dialog][aria-label="Stamps"] [data-section="custom"] img[alt="Approved"]')`);
    await user.click('.markup-panel button[data-popover="site"]');
    await user.waitFor(`return [...(document.querySelector('[role=dialog][aria-label="Site presets"]')?.querySelectorAll('button') ?? [])]
                          .some((b) => b.textContent.trim() === 'CRANE ZONE')`);
    await user.shot('kit-import-pickers');
  });

  it('keeps the name the recipient typed when the kit comes again', async () => {
    await steps.openCompanyKit();
    await steps.typeInto(kitField('Your name'), 'Sam Ortiz');
    await steps.typeInto(kitField('Phone'), '555-0123');
    await steps.press('Import .kvkit');
    await choose('Import Company Kit', kitFile);
    await user.waitFor(`return !!document.querySelector('[data-kit-import]')`, 20000);
    assert.deepEqual(await steps.previewLines(), [
      'Company details: Harbour Roofing',
      'Your name: Sam Ortiz (kept)',
      'Markup presets: 1 preset (replaces yours)',
      'Custom stamps: 1 stamp (replaces yours)',
    ]);
    await steps.press('Apply kit');
    await user.waitFor(`return ${toast} === 'Company Kit applied' && ${kitField('Phone')}?.value === '555-0199'`);
    assert.equal(await user.state(`return ${kitField('Your name')}.value`), 'Sam Ortiz');
    assert.deepEqual(storedDoc(seat, 'company-kit'), { ...storedDoc(office, 'company-kit'), authorName: 'Sam Ortiz' });
  });

  it('refuses a hostile kit member by member, and the next start is normal', async () => {
    const parts = join(seat.root, 'hostile');
    mkdirSync(parts, { recursive: true });
    const members = {
      'manifest.json': '{"schema_version":1}',
      'company-kit.json': JSON.stringify({ companyName: { $ne: 1 }, licenseNumbers: 'RC-9' }),
      'site-presets.json': '['.repeat(100000) + ']'.repeat(100000),
      'stamps.json': JSON.stringify([
        { id: 'x', name: 'Big', dataUrl: `data:image/png;base64,iVBORw0KGgo${'A'.repeat(3 << 20)}`, width: 1, height: 1 },
      ]),
    };
    for (const [name, text] of Object.entries(members)) writeFileSync(join(parts, name), text);
    const hostile = join(seat.root, 'hostile.kvkit');
    execFileSync('zip', ['-q', '-j', hostile, ...Object.keys(members).map((name) => join(parts, name))]);

    await steps.openCompanyKit();
    await steps.press('Import .kvkit');
    await choose('Import Company Kit', hostile);
    await user.waitFor(`return !!document.querySelector('[data-kit-import]')`, 20000);
    assert.deepEqual(await steps.previewLines(), [
      'Company details: left out (not valid company details)',
      'Markup presets: not included',
      'Custom stamps: left out (not a valid stamp list)',
    ]);
    assert.equal(await user.state(`return ${buttonNamed('Apply kit')}.disabled`), true);
    await user.shot('kit-import-hostile');
    await steps.press('Cancel');
    await user.waitFor(`return ${kitField('Company name')}?.value === 'Harbour Roofing'`);
    await app.stop({ keepProfile: true });

    await start(seat);
    await user.waitFor(`return !!document.querySelector('[data-start-page]')`);
    await steps.openCompanyKit();
    assert.equal(await user.state(`return ${kitField('Company name')}.value`), 'Harbour Roofing');
    assert.deepEqual(storedDoc(seat, 'stamps'), storedDoc(office, 'stamps'));
  });

  it('leaves out a logo or a stamp whose small file holds 16000 × 16000 pixels', async () => {
    const parts = join(seat.root, 'vast');
    mkdirSync(parts, { recursive: true });
    const vast = `data:image/png;base64,${vastPng(16000, 16000).toString('base64')}`;
    const members = {
      'manifest.json': '{"schema_version":1}',
      'company-kit.json': JSON.stringify({ companyName: 'Vast Logos', logoDataUrl: vast }),
      'stamps.json': JSON.stringify([{ id: 'v', name: 'Vast', dataUrl: vast, width: 16000, height: 16000 }]),
    };
    for (const [name, text] of Object.entries(members)) writeFileSync(join(parts, name), text);
    const kit = join(seat.root, 'vast.kvkit');
    execFileSync('zip', ['-q', '-j', kit, ...Object.keys(members).map((name) => join(parts, name))]);

    await steps.openCompanyKit();
    await steps.press('Import .kvkit');
    await choose('Import Company Kit', kit);
    await user.waitFor(`return !!document.querySelector('[data-kit-import]')`, 20000);
    assert.deepEqual(await steps.previewLines(), [
      'Company details: left out (not valid company details)',
      'Markup presets: not included',
      'Custom stamps: left out (not a valid stamp list)',
    ]);
    await steps.press('Cancel');
    await user.waitFor(`return ${kitField('Company name')}?.value === 'Harbour Roofing'`);
  });
});
