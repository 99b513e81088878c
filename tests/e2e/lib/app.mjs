// Starts the real application under WebKitWebDriver with a fresh profile, and talks to its page.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Session } from './webdriver.mjs';

export const binary = resolve(process.env.KORVENAST_BINARY ?? 'build/src/korvenast');
const recordExit = join(dirname(fileURLToPath(import.meta.url)), 'record-exit.sh');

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

// A fresh home with its own XDG folders, so no test sees another's data. Unless a test asks for the
// first run, the profile is past the first-run wizard and the guided tour, which would cover the window.
export function makeProfile({ firstRun = false } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'korvenast-e2e-'));
  const profile = {
    root,
    home: join(root, 'home'),
    dataHome: join(root, 'home/.local/share'),
    runtimeDir: join(root, 'runtime'),
  };
  for (const dir of [profile.home, profile.dataHome, profile.runtimeDir]) mkdirSync(dir, { recursive: true, mode: 0o700 });
  if (!firstRun) {
    const appData = join(profile.dataHome, 'com.korvenast.desktop');
    mkdirSync(appData, { recursive: true });
    for (const key of ['wizard', 'tour']) writeFileSync(join(appData, `${key}.json`), '{"done":true}');
  }
  return profile;
}

// This process's environment with the profile's home and XDG folders.
export function profileEnv(profile) {
  return {
    ...process.env,
    HOME: profile.home,
    XDG_DATA_HOME: profile.dataHome,
    XDG_CONFIG_HOME: join(profile.home, '.config'),
    XDG_CACHE_HOME: join(profile.home, '.cache'),
    XDG_RUNTIME_DIR: profile.runtimeDir,
  };
}

export class RunningApp {
  // `cwd` is the folder the application runs in (this process's own when absent).
  static async start({ args = [], profile = makeProfile(), env = {}, program = binary, cwd } = {}) {
    const port = await freePort();
    const base = `http://127.0.0.1:${port}`;
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: {
        ...profileEnv(profile),
        KORVENAST_REAL_BINARY: program,
        KORVENAST_EXIT_FILE: join(profile.root, 'exit-code'),
        ...env,
      },
      stdio: ['ignore', 'ignore', 'pipe'],
      cwd,
      detached: true, // its own process group, so that stopping ends the application too
    });
    let log = '';
    driver.stderr.on('data', (chunk) => (log += chunk));
    const app = new RunningApp(driver, profile);
    app.log = () => log;
    try {
      await waitForDriver(base, 10000);
      app.session = await Session.create(base, {
        'webkitgtk:browserOptions': { binary: recordExit, args: ['--automation', ...args] },
      });
      // Past the blank surface the page shows while its stored state comes: the wizard, the workspace or the
      // error screen.
      await app.session.waitFor("return !!document.querySelector('#root')?.firstElementChild?.hasChildNodes()");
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

  // The application's exit code once it has ended, or null while it runs.
  async exitCode(timeoutMs = 10000) {
    const file = join(this.profile.root, 'exit-code');
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      if (existsSync(file)) return Number(readFileSync(file, 'utf8').trim());
      await new Promise((r) => setTimeout(r, 50));
    }
    return null;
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
    const exited = new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.once('exit', r)));
    try {
      process.kill(-this.driver.pid, 'SIGTERM');
    } catch {
      // already gone
    }
    await exited;
    this.driver.stderr.destroy();
    if (!keepProfile) rmSync(this.profile.root, { recursive: true, force: true });
  }
}
