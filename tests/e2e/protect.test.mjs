import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';
import { choose, protectActiveTab, typeInto, userOf } from './lib/ui.mjs';

const run = promisify(execFile);

const TOAST = `(document.querySelector('[role=status]')?.textContent ?? '')`;
const DIALOG = `(document.querySelector('[role=dialog]')?.textContent ?? '')`;
const TEXT_LAYER = `[...document.querySelectorAll('.pdf-page .textLayer')].map((l) => l.textContent).join(' ')`;
const PASSWORD = 'Crew "north" 7';

describe('password-protected copies', () => {
  const profile = makeProfile();
  const estimate = join(profile.home, 'Estimate.pdf');
  const locked = join(profile.home, 'Estimate (protected).pdf');
  let app;
  let user;

  before(async () => {
    writeFileSync(estimate, await makePdf({ pages: 2, label: 'Estimate' }));
    app = await RunningApp.start({ profile, args: [estimate] });
    user = await userOf(app);
    await user.waitFor(`return (${TEXT_LAYER}).includes('Estimate 1')`, 20000);
  });
  after(async () => {
    await app?.stop();
  });

  it('refuses a confirmation that differs in letter case', async () => {
    await user.click('button[title="Protect with a password…"]');
    await user.waitFor(`return ${DIALOG}.includes('Protect “Estimate.pdf”')`);
    await typeInto(user, 'input[placeholder="Password"]', PASSWORD);
    await typeInto(user, 'input[placeholder="Confirm password"]', PASSWORD.toLowerCase());
    await user.waitFor(`return document.querySelector('[role=alert]')?.textContent === 'Passwords don’t match'`);
    const disabled = await user.state(`return [...document.querySelectorAll('[role=dialog] button')]
                                       .find((b) => b.textContent.includes('Save protected copy')).disabled`);
    assert.equal(disabled, true);
    await user.shot('protect-dialog-dark');
    await user.mouse(['key', 'Escape']);
    await user.waitFor(`return !document.querySelector('[role=dialog]')`);
  });

  it('writes an AES-256 copy', async () => {
    await protectActiveTab(user, PASSWORD, locked);
    const { stdout } = await run('qpdf', [`--password=${PASSWORD}`, '--show-encryption', locked]);
    assert.match(stdout, /R = 6/);
    assert.match(stdout, /file encryption method: AESv3/);
  });

  it('asks for the password on opening: a wrong one asks again, Cancel closes the tab', async () => {
    const openLocked = async () => {
      await user.click('button[title="Open PDF (Ctrl+O)"]');
      await choose('Open PDF', locked);
      await user.waitFor(`return ${DIALOG}.includes('“Estimate (protected).pdf” is password-protected.')`, 20000);
    };
    await openLocked();
    await user.shot('password-prompt-dark');
    await typeInto(user, '[role=dialog] input', 'crew');
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return ${TOAST} === 'Wrong password — try again.'
                        && document.querySelector('[role=dialog] input')?.value === ''`, 20000);
    const cancel = `[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Cancel')`;
    await user.state(`${cancel}.click()`);
    await user.waitFor(`return !document.querySelector('[role=dialog]') && document.querySelectorAll('[role=tab]').length === 1`, 20000);
    assert.equal(await user.state(`return ${TOAST}`), 'Wrong password — try again.');

    await openLocked();
    await typeInto(user, '[role=dialog] input', PASSWORD);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return ${TOAST} === 'Opened without its password — saving keeps it unprotected. Use Protect… to re-apply one.'
                        && document.querySelectorAll('[role=tab]').length === 2`, 20000);
    await user.waitFor(`return (${TEXT_LAYER}).includes('Estimate 1')`, 20000);
    await user.click('button[title="Light mode"]');
    await user.click('button[title="Protect with a password…"]');
    await user.waitFor(`return ${DIALOG}.includes('Protect “Estimate (protected).pdf”')`);
    await user.shot('protect-dialog-light');
  });
});
