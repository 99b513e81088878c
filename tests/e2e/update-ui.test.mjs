import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';
import { answer, userOf } from './lib/ui.mjs';
import { FEED_PORT, makePackage, startInstalledFeed, startsRunningFrom, stopInstalledFeed } from './lib/updateFeed.mjs';

const PACKAGE_URL = `http://127.0.0.1:${FEED_PORT}/pkg/korvenast-1.0.7.zip`;

describe('the update offered at start', () => {
  let feed;
  let profile;
  let root;
  let program;
  const offer = (zip, signature) => {
    feed.files.set('/pkg/korvenast-1.0.7.zip', zip);
    feed.files.set('/stable/latest.json', JSON.stringify({
      version: '1.0.7', notes: 'Faster plans', pub_date: '2026-12-01T00:00:00Z', url: PACKAGE_URL, signature,
    }));
  };

  before(async () => {
    ({ feed, profile, root, program } = await startInstalledFeed());
  });
  after(() => stopInstalledFeed(feed, root));

  it('refuses a package whose signature does not verify, installing nothing', async () => {
    const good = makePackage(join(root, '1.0.6'), profile.root, '1.0.7');
    offer(Buffer.concat([good.zip, Buffer.from('tampered')]), good.signature);
    const app = await RunningApp.start({ profile, program });
    try {
      const user = await userOf(app);
      // The check at start is silent about failures: they go to the console.
      await user.state(`window.__warnings = []; const warn = console.warn;
                        console.warn = (...args) => { window.__warnings.push(args.map(String).join(' ')); warn(...args); };`);
      await answer('Update available', 'Return');
      await user.waitFor(`return window.__warnings.some((w) => w.startsWith('update check failed') && w.includes("signature is not valid"))`, 30000);
      assert.equal(readlinkSync(join(root, 'current')), '1.0.6');
      assert.equal(existsSync(join(root, '1.0.7')), false);
    } finally {
      await app.stop({ keepProfile: true });
    }
  });

  it('asks, downloads, installs and restarts into the new version', async () => {
    const good = makePackage(join(root, '1.0.6'), profile.root, '1.0.7-good');
    offer(good.zip, good.signature);
    const app = await RunningApp.start({ profile, program });
    try {
      const user = await userOf(app);
      await answer('Update available');
      execFileSync('import', ['-window', 'root', 'tests/e2e/artifacts/update-offer-dark.png']);
      await answer('Update available', 'Return');
      await user.waitFor(`return document.body.textContent.includes('Downloading update…')`);
      await user.shot('update-downloading-dark');
      await answer('Update ready');
      assert.equal(readlinkSync(join(root, 'current')), '1.0.7');
      execFileSync('import', ['-window', 'root', 'tests/e2e/artifacts/update-ready-dark.png']);
      await answer('Update ready', 'Return');
      assert.equal(await app.exitCode(30000), 0, 'the old version ends');
      assert.ok(await startsRunningFrom(join(root, '1.0.7'), 20000), 'the new version runs');
    } finally {
      await app.stop({ keepProfile: true });
    }
  });
});
