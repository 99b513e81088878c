// Starts the real application under WebKitWebDriver with a fresh profile, and talks to its page.

import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { Session } from './webdriver.mjs';

export const binary = resolve(process.env.KORVENAST_BINARY ?? 'build/src/korvenast');

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
    server.on('error', reject);
  });
}

async function waitForDriver(base, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    try {
      const r = await fetch(base + '/status');
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

// A fresh home with its own XDG folders, so no test sees another's data.
export function makeProfile() {
  const root = mkdtempSync(join(tmpdir(), 'korvenast-e2e-'));
  const profile = {
    root,
    home: join(root, 'home'),
    dataHome: join(root, 'home/.local/share'),
    runtimeDir: join(root, 'runtime'),
  };
  for (const dir of [profile.home, profile.dataHome, profile.runtimeDir]) mkdirSync(dir, { recursive: true, mode: 0o700 });
  return profile;
}

export class RunningApp {
  static async start({ args = [], profile = makeProfile(), env = {} } = {}) {
    const port = await freePort();
    const base = `http://127.0.0.1:${port}`;
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: {
        ...process.env,
        HOME: profile.home,
        XDG_DATA_HOME: profile.dataHome,
        XDG_CONFIG_HOME: join(profile.home, '.config'),
        XDG_CACHE_HOME: join(profile.home, '.cache'),
        XDG_RUNTIME_DIR: profile.runtimeDir,
        ...env,
      },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let log = '';
    driver.stderr.on('data', (chunk) => (log += chunk));
    const app = new RunningApp(driver, profile);
    app.log = () => log;
    try {
      await waitForDriver(base, 10000);
      app.session = await Session.create(base, {
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      });
      await app.session.waitFor("return document.querySelector('#root')?.childElementCount > 0");
    } catch (error) {
      await app.stop();
      throw new Error(`${error.message}\n${log}`);
    }
    return app;
  }

  constructor(driver, profile) {
    this.driver = driver;
    this.profile = profile;
  }

  // Invokes a command through the page's own channel; resolves {ok, value} or {ok: false, error}.
  invoke(name, args = {}) {
    return this.session.executeAsync(
      `const [name, args, done] = arguments;
       fetch('ipc://localhost/' + encodeURIComponent(name), {
         method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args),
       }).then(async (r) => done(r.ok ? {ok: true, value: await r.json()} : {ok: false, status: r.status, error: await r.json()}),
               (e) => done({ok: false, error: String(e)}));`,
      name,
      args,
    );
  }

  async stop({ keepProfile = false } = {}) {
    if (this.session) await this.session.delete();
    this.driver.kill('SIGTERM');
    await new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.once('exit', r)));
    if (!keepProfile) rmSync(this.profile.root, { recursive: true, force: true });
  }
}
