// The test build's update feed on the loopback, its signed packages and the installed copy they update.

import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join, resolve } from 'node:path';

import { binary, makeProfile } from './app.mjs';

export const FEED_PORT = 47613; // the test build's compiled-in feed: http://127.0.0.1:47613/stable/latest.json
const KEY = resolve('tests/fixtures/update/test.key');

// A loopback update feed whose answers each test sets in `files`.
function startFeed() {
  const files = new Map();
  const server = createServer((request, response) => {
    const body = files.get(request.url);
    response.writeHead(body ? 200 : 404);
    response.end(body ?? 'not found');
  });
  return new Promise((r) => server.listen(FEED_PORT, '127.0.0.1', () => r({ server, files })));
}

// Installs the build into the profile as a user would; answers the install root and its launcher.
function installInto(profile) {
  const prefix = join(profile.home, '.local');
  execFileSync('cmake', ['--install', dirname(dirname(binary)), '--prefix', prefix], { stdio: 'ignore' });
  const root = join(prefix, 'lib/korvenast');
  return { root, program: join(root, 'current/korvenast') };
}

// Packs an installed version folder as the package of `version`, signed with the test key.
export function makePackage(versionDir, work, version) {
  const zip = join(work, `korvenast-${version}.zip`);
  execFileSync('zip', ['-q', '-r', '-y', zip, '.'], { cwd: versionDir });
  execFileSync('minisign', ['-S', '-s', KEY, '-m', zip, '-t', `korvenast ${version}`], { stdio: 'ignore' });
  return { zip: readFileSync(zip), signature: readFileSync(`${zip}.minisig`).toString('base64') };
}

// The ids of the processes whose executable lies in the folder.
function runningFrom(folder) {
  return readdirSync('/proc').filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readlinkSync(`/proc/${pid}/exe`).startsWith(folder);
    } catch {
      return false;
    }
  });
}

// Whether a process from the folder runs within the time.
export async function startsRunningFrom(folder, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (runningFrom(folder).length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  return runningFrom(folder).length > 0;
}

// A fresh profile with the build installed into it, beside a running feed.
export async function startInstalledFeed() {
  const feed = await startFeed();
  const profile = makeProfile();
  return { feed, profile, ...installInto(profile) };
}

// Closes the feed and ends whatever still runs from the installed copy.
export function stopInstalledFeed(feed, root) {
  feed?.server.close();
  for (const pid of runningFrom(root ?? '/nonexistent')) process.kill(Number(pid), 'SIGKILL');
}
