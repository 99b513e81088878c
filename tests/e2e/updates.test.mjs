import assert from 'node:assert/strict';
import { existsSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';
import { FEED_PORT, makePackage, startInstalledFeed, startsRunningFrom, stopInstalledFeed } from './lib/updateFeed.mjs';

describe('updates', () => {
  let feed;
  let profile;
  let root;
  let program;
  before(async () => {
    ({ feed, profile, root, program } = await startInstalledFeed());
  });
  after(() => stopInstalledFeed(feed, root));

  it('says nothing is offered when the feed has the running version', async () => {
    feed.files.set('/stable/latest.json', JSON.stringify({ version: '1.0.6', url: 'http://127.0.0.1/x', signature: 'x' }));
    const app = await RunningApp.start({ profile, program });
    try {
      assert.deepEqual(await app.invoke('plugin:updater|check'), { ok: true, value: null });
    } finally {
      await app.stop({ keepProfile: true });
    }
  });

  it('refuses a package whose signature does not verify and installs nothing', async () => {
    const good = makePackage(join(root, '1.0.6'), profile.root, '1.0.7');
    feed.files.set('/pkg/korvenast-1.0.7.zip', Buffer.concat([good.zip, Buffer.from('tampered')]));
    feed.files.set('/stable/latest.json', JSON.stringify({
      version: '1.0.7', notes: 'Faster plans', pub_date: '2026-12-01T00:00:00Z',
      platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${FEED_PORT}/pkg/korvenast-1.0.7.zip`, signature: good.signature } },
    }));
    const app = await RunningApp.start({ profile, program });
    try {
      const offer = await app.invoke('plugin:updater|check');
      assert.equal(offer.value.version, '1.0.7');
      const refused = await app.invoke('plugin:updater|download_and_install');
      assert.equal(refused.error, "The update's signature is not valid: the signature does not match the file");
      assert.equal(existsSync(join(root, '1.0.7')), false);
      assert.equal(readlinkSync(join(root, 'current')), '1.0.6');
    } finally {
      await app.stop({ keepProfile: true });
    }
  });

  it('offers, downloads, verifies, installs and restarts into the new version', async () => {
    const good = makePackage(join(root, '1.0.6'), profile.root, '1.0.7-good');
    feed.files.set('/pkg/korvenast-1.0.7.zip', good.zip);
    feed.files.set('/stable/latest.json', JSON.stringify({
      version: '1.0.7', notes: 'Faster plans', pub_date: '2026-12-01T00:00:00Z',
      url: `http://127.0.0.1:${FEED_PORT}/pkg/korvenast-1.0.7.zip`, signature: good.signature,
    }));
    const app = await RunningApp.start({ profile, program });
    try {
      const offer = await app.invoke('plugin:updater|check');
      assert.deepEqual(
        { version: offer.value.version, currentVersion: offer.value.currentVersion, body: offer.value.body },
        { version: '1.0.7', currentVersion: '1.0.6', body: 'Faster plans' },
      );
      assert.deepEqual(await app.invoke('plugin:updater|download_and_install'), { ok: true, value: null });
      assert.equal(readlinkSync(join(root, 'current')), '1.0.7');
      assert.equal(existsSync(join(root, '1.0.7/korvenast')), true);

      // The page may go before its reply arrives: the window closes as the program restarts.
      await app.invoke('plugin:process|restart').catch(() => {});
      assert.equal(await app.exitCode(), 0, 'the old version ends');
      assert.ok(await startsRunningFrom(join(root, '1.0.7'), 10000), 'the new version runs');
    } finally {
      await app.stop({ keepProfile: true });
    }
  });
});
