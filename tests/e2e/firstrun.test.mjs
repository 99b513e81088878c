import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp, binary, makeProfile } from './lib/app.mjs';
import { startKeyring } from './lib/keyring.mjs';
import { answer, choose, pause, userOf, xdotool } from './lib/ui.mjs';

const version = readFileSync('CMakeLists.txt', 'utf8').match(/project\(korvenast VERSION ([\d.]+)/)[1];
const wizardStep = `return document.querySelector('[data-wizard-step]')?.dataset.wizardStep`;
const buttonNamed = (text) =>
  `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;
const tourStep = `return document.querySelector('[data-tour-step]')?.dataset.tourStep ?? null`;

describe('the first run of a fresh profile', () => {
  const profile = makeProfile({ firstRun: true });
  const appData = (key) => JSON.parse(readFileSync(join(profile.dataHome, 'com.korvenast.desktop', `${key}.json`), 'utf8'));
  const menuEntry = join(profile.dataHome, 'applications/com.korvenast.desktop.open.desktop');
  let keyring;
  let app;
  let user;

  const start = async () => {
    app = await RunningApp.start({ profile, env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } });
    user = await userOf(app);
  };
  const press = async (text) => {
    await user.waitFor(`return !!${buttonNamed(text)} && !${buttonNamed(text)}.disabled`);
    await user.state(`${buttonNamed(text)}.click()`);
  };
  // Real typing into a field (replacing what it holds), as a user does; the keys arrive after xdotool returns.
  const typeInto = async (css, text) => {
    const field = `document.querySelector(${JSON.stringify(css)})`;
    await user.state(`${field}.focus(); ${field}.select()`);
    await user.mouse();
    await xdotool(['type', '--delay', '20', text]);
    await user.waitFor(`return ${field}.value === ${JSON.stringify(text)}`);
  };
  const switchOn = () => user.state(`return document.querySelector('[role=switch]').getAttribute('aria-checked')`);

  before(async () => {
    keyring = startKeyring(profile);
    await start();
  });
  after(async () => {
    await app?.stop();
    keyring?.stop();
  });

  it('walks through the wizard and stores its choices', async () => {
    await user.waitFor(`${wizardStep} === '1'`);
    assert.deepEqual(
      await user.state(`return [...document.querySelectorAll('[aria-label="Step 1 of 4"] span')].map((s) => !!s.dataset.current)`),
      [true, false, false, false],
    );
    assert.equal(await switchOn(), 'false');
    await user.shot('wizard-preferences-dark');

    // A build that was never installed registers its own desktop entry for the user, then becomes the default.
    await press('Make default');
    await user.waitFor(`return document.querySelector('[role=status]')?.textContent
                        === 'Korvenast is registered for your user and is now the default PDF app'`, 15000);
    const entry = readFileSync(join(profile.dataHome, 'applications/com.korvenast.desktop.desktop'), 'utf8');
    assert.ok(entry.includes(`\nExec=${binary} %F\n`), entry);
    assert.match(readFileSync(join(profile.home, '.config/mimeapps.list'), 'utf8'), /application\/pdf=com\.korvenast\.desktop\.desktop/);

    // On and off again leaves no entries; then on for good.
    await user.click('[role=switch]');
    await user.waitFor(`return document.querySelector('[role=switch]').getAttribute('aria-checked') === 'true'`);
    assert.ok(existsSync(menuEntry));
    await user.click('[role=switch]');
    await user.waitFor(`return document.querySelector('[role=switch]').getAttribute('aria-checked') === 'false'`);
    assert.equal(existsSync(menuEntry), false);
    await user.click('[role=switch]');
    await user.waitFor(`return document.querySelector('[role=switch]').getAttribute('aria-checked') === 'true'`);

    await press('Light');
    await user.waitFor(`return !document.documentElement.classList.contains('dark')`);
    await user.shot('wizard-preferences-light');
    await press('Next');

    await user.waitFor(`${wizardStep} === '2'`);
    await user.waitFor(`return !!document.querySelector('[data-company-kit] input')`);
    await typeInto('[data-company-kit] input', 'Harbour Roofing');
    await press('License #');
    await typeInto('input[aria-label="License number 1"]', 'RC-1');
    await user.shot('wizard-company-light');
    await press('Next');

    await user.waitFor(`${wizardStep} === '3'`);
    await typeInto('input[aria-label="Anthropic API key"]', '  sk-ant-e2e-key  ');
    await press('Save & verify');
    // No provider is reachable from the test: verification fails, the key stays stored (trimmed).
    await user.waitFor(`return !!document.querySelector('[role=alert]')?.textContent`, 30000);
    assert.equal(keyring.lookup('Korvenast', 'anthropic_api_key'), 'sk-ant-e2e-key');
    assert.equal(await user.state(`return ${buttonNamed('Next')}.disabled`), true);
    await user.shot('wizard-ai-key-light');
    await press('Skip for now');

    await user.waitFor(`${wizardStep} === '4'`);
    await user.shot('wizard-ready-light');
    await press('Open Korvenast');
    await user.waitFor(`return !!document.querySelector('[data-start-page]') && !document.querySelector('[data-setup-wizard]')`);

    assert.deepEqual(appData('wizard'), { done: true });
    assert.equal(appData('settings').theme, 'light');
    const kit = appData('company-kit');
    assert.equal(kit.companyName, 'Harbour Roofing');
    assert.deepEqual(kit.licenseNumbers, ['RC-1']);
  });

  it('starts the tour once the first document shows, steps through it and stores it as done', async () => {
    assert.equal(await user.state(tourStep), null, 'no tour before a document shows');
    await user.click('button[title="New blank PDF (Ctrl+N)"]');
    await user.waitFor(`${tourStep} === '0'`);
    await pause(500); // the compositor shows a new full-window layer a little after the page paints it
    await user.shot('tour-welcome-light');
    await press('Next');
    await user.waitFor(`${tourStep} === '1'`);
    // The card sits under the Open button, and the button shows through the spotlight.
    const open = await user.centre("[data-tour='open']");
    const card = await user.centre('[data-tour-step]');
    assert.ok(card.top > open.top + open.h, 'the card is below its target');
    await user.shot('tour-open-step-light');
    // While the tour runs only its own buttons act: a real click on the toolbar's New does nothing.
    const newButton = await user.centre('button[title="New blank PDF (Ctrl+N)"]');
    assert.ok(await user.state(`return !!document.elementFromPoint(${newButton.x}, ${newButton.y}).closest('[data-guided-tour]')`));
    await user.mouse(['mousemove', newButton.x, newButton.y], ['click', '1']);
    await pause(500);
    assert.equal(await user.state(`return document.querySelectorAll('[role=tab]').length`), 1);
    assert.equal(await user.state(tourStep), '1');
    for (const step of ['2', '3', '4', '5']) {
      await press('Next');
      await user.waitFor(`${tourStep} === '${step}'`);
    }
    // The last step points at Save, and its card sits under it.
    const save = await user.centre("[data-tour='save']");
    const lastCard = await user.centre('[data-tour-step]');
    assert.ok(lastCard.top > save.top + save.h, 'the card is below Save');
    await user.shot('tour-save-step-light');
    await press('Done');
    await user.waitFor(`return !document.querySelector('[data-guided-tour]')`);
    assert.deepEqual(appData('tour'), { done: true });
  });

  it('opens Help with F1: the shortcuts, and About with the version', async () => {
    await user.mouse(['key', 'ctrl+d']);
    await user.waitFor(`return document.documentElement.classList.contains('dark')`);
    await user.mouse(['key', 'F1']);
    await user.waitFor(`return document.querySelector('[data-help-tab]')?.dataset.helpTab === 'shortcuts'`);
    const rows = await user.state(`return [...document.querySelectorAll('[data-shortcuts] tr')].map((r) => r.textContent)`);
    assert.equal(rows[0], 'Ctrl+OOpen PDF');
    assert.ok(rows.includes('F1Settings'));
    await user.shot('help-shortcuts-dark');

    await press('About');
    await user.waitFor(`return document.querySelector('[data-app-version]')?.textContent === 'Version ${version}'`);
    // No feed answers in this test: the check asked for here reports its failure (the one at start stays silent).
    await press('Check for updates');
    await user.waitFor(`return document.querySelector('[role=status]')?.textContent.startsWith('Update check failed: ')`, 20000);
    await press('Open-source components');
    const components = await user.state(`return [...document.querySelectorAll('[data-open-source] li')].map((l) => l.textContent)`);
    assert.ok(components.includes('PDF.js — Apache-2.0'));
    await user.shot('help-about-dark');

    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !document.querySelector('[data-help-tab]')`);
    // Help reopens on the tab last shown.
    await user.click('button[title="Settings (F1)"]');
    await user.waitFor(`return document.querySelector('[data-help-tab]')?.dataset.helpTab === 'about'`);
    await press('Company Kit');
    await user.waitFor(`return document.querySelector('[data-company-kit] input')?.value === 'Harbour Roofing'`);
    await user.shot('help-company-dark');
    await user.mouse(['key', 'Escape']);
  });

  it('exports the company kit to a file and imports it back after a change', async () => {
    const file = join(profile.root, 'crew.kvkit');
    const nameField = `document.querySelector('[data-company-kit] input')`;
    await user.click('button[title="Settings (F1)"]');
    await press('Export');
    await answer('Export Company Kit', 'ctrl+a', { type: file }, 'Return');
    await user.waitFor(`return document.querySelector('[role=status]')?.textContent === 'Company Kit exported — share it with every seat'`);
    assert.match(execFileSync('unzip', ['-l', file], { encoding: 'utf8' }), /company-kit\.json/);

    await typeInto('[data-company-kit] input', 'Harbour Roofing West');
    await press('Import .kvkit');
    await choose('Import Company Kit', file);
    await user.waitFor(`return document.querySelector('[data-kit-import]')?.textContent.includes('Company details: Harbour Roofing')`, 20000);
    await user.shot('help-kit-import-dark');
    await press('Apply kit');
    await user.waitFor(`return ${nameField}?.value === 'Harbour Roofing'`);
    assert.equal(appData('company-kit').companyName, 'Harbour Roofing');
    await user.mouse(['key', 'Escape']);
  });

  it('skips the wizard and the tour in the next run, and reruns the wizard from Help', async () => {
    await app.stop({ keepProfile: true });
    await start();
    await user.waitFor(`return !!document.querySelector('[data-start-page]')`);
    assert.equal(await user.state(`return !!document.querySelector('[data-setup-wizard]')`), false);
    await user.click('button[title="New blank PDF (Ctrl+N)"]');
    await user.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0`);
    await pause(1200); // twice the tour's delay
    assert.equal(await user.state(tourStep), null);

    await user.mouse(['key', 'F1']);
    await press('Company Kit');
    await press('Prefer a guided run-through? Run the setup wizard (theme, file manager menu, company kit, AI)');
    await user.waitFor(`${wizardStep} === '1'`);
    await user.waitFor(`return document.querySelector('[role=switch]').getAttribute('aria-checked') === 'true'`);
    for (const [step, button] of [['1', 'Next'], ['2', 'Next'], ['3', 'Skip for now'], ['4', 'Open Korvenast']]) {
      await user.waitFor(`${wizardStep} === '${step}'`);
      await press(button);
    }
    // The tab opened before the wizard is still there.
    await user.waitFor(`return document.querySelectorAll('[role=tab]').length === 1 && !!document.querySelector('.pdf-page')`);
    // After the wizard, Help starts on Shortcuts again; from there the tour replays, and Skip ends it.
    await user.mouse(['key', 'F1']);
    await user.waitFor(`return document.querySelector('[data-help-tab]')?.dataset.helpTab === 'shortcuts'`);
    await press('Replay tour');
    await user.waitFor(`return document.querySelector('[data-tour-step]')?.dataset.tourStep === '0' && !document.querySelector('[data-help-tab]')`);
    await press('Skip');
    await user.waitFor(`return !document.querySelector('[data-guided-tour]')`);
    assert.deepEqual(appData('tour'), { done: true });
  });
});
