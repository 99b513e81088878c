import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { cameraJpeg } from './lib/photos.mjs';
import { chooseEveryFile, userOf } from './lib/ui.mjs';

const DIALOG = '[role=dialog]';
const rowCount = `document.querySelectorAll('[data-photo-row]').length`;
const idle = `!document.querySelector('[data-report-status]')`;

describe('photo imports of one report in several batches', () => {
  const profile = makeProfile();
  let app;
  let user;

  before(async () => {
    app = await RunningApp.start({ profile });
    user = await userOf(app);
  });
  after(async () => {
    await app?.stop();
  });

  const batch = (name, files) => {
    const dir = join(profile.home, name);
    mkdirSync(dir, { recursive: true });
    for (const file of files) {
      if (file.endsWith('.HEIC')) writeFileSync(join(dir, file), Buffer.from('\0\0\0\x18ftypheic'));
      else cameraJpeg(join(dir, file), { width: 640, height: 480, label: file });
    }
    return dir;
  };

  it('gives every imported copy a file of its own, with a refused file in an earlier batch', async () => {
    const first = batch('Roof visit', ['a_first.jpg', 'b_phone.HEIC', 'c_third.jpg']);
    const second = batch('Gutter visit', ['d_later.jpg', 'e_eave.jpg']);
    await user.click('button[aria-label="Photos"]');
    await user.waitFor(`return document.querySelector('${DIALOG}')?.textContent.includes('New photo report')`);
    for (const [dir, rows] of [[first, 2], [second, 4]]) {
      await user.state(`[...document.querySelectorAll('${DIALOG} button')].find((b) => b.textContent.trim().startsWith('Add photos')).click();
                        document.activeElement.blur()`);
      await chooseEveryFile('Add photos', dir);
      await user.waitFor(`return ${rowCount} === ${rows} && ${idle}`, 60000);
    }
    // The copies the pairing and the captions read: one per photo in the list, none written over another.
    const [job] = readdirSync(join(profile.runtimeDir, 'korvenast-jobs'));
    const copies = readdirSync(join(profile.runtimeDir, 'korvenast-jobs', job)).filter((f) => f.startsWith('photo-'));
    assert.equal(copies.length, 4, copies.join(' '));
  });
});
