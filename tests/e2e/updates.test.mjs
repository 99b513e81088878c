import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp, binary, makeProfile } from './lib/app.mjs';

const FEED_PORT = 47613; // the test build's compiled-in feed: http://127.0.0.1:47613/stable/latest.json
const KEY = resolve('tests/fixtures/update/test.key');

// A loopback update feed whose answers each test sets.
function startFeed() {
  const files = new Map();
  const server = createServer((request, response) => {
    const body = files.get(request.url);
    response.writeHead(body ? 200 : 404);
    response.end(body ?? 'not found');
  });
  return new Promise((r) => server.listen(FEED_PORT, '127.0.0.1', () => r({ server, files })));
}

// Packs an installed version folder as the package of `version`, signed with the test key.
function makePackage(versionDir, work, version) {
  const zip = join(work, `korvenast-${version}.zip`);
  execFileSync('zip', ['-q', '-r', '-y', zip, '.'], { cwd: versionDir });
  execFileSync('minisign', ['-S', '-s', KEY, '-m', zip, '-t', `korvenast ${version}`], { stdio: 'ignore' });
  return { zip: readFileSync(zip), signature: readFileSync(`${zip}.minisig`).toString('base64') };
}

function runningFrom(folder) {
  return readdirSync('/proc').filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readlinkSync(`/proc/${pid}/exe`).startsWith(folder);
    } catch {
      return false;
    }
  });
}

describe('updates', () => {
  let feed;
  let profile;
  let root;
  let program;
  before(async () => {
    feed = await startFeed();
    profile = makeProfile();
    const prefix = join(profile.home, '.local');
    execFileSync('cmake', ['--install', dirname(dirname(binary)), '--prefix', prefix], { stdio: 'ignore' });
    root = join(prefix, 'lib/korvenast');
    program = join(root, 'current/korvenast');
  });
  after(() => {
    feed?.server.close();
    for (const pid of runningFrom(root ?? '/nonexistent')) process.kill(Number(pid), 'SIGKILL');
  });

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
      const deadline = Date.now() + 10000;
      while (runningFrom(join(root, '1.0.7')).length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
      assert.equal(runningFrom(join(root, '1.0.7')).length > 0, true, 'the new version runs');
    } finally {
      await app.stop({ keepProfile: true });
    }
  });
});
