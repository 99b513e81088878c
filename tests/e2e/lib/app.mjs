// Starts the real application under WebKitWebDriver with a fresh profile, and talks to its page.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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

// The processes below `root`, itself first, as {pid, parent, name} from /proc.
function processTree(root) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      all.push({ pid: Number(entry), parent, name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
    } catch {
      // gone while read
    }
  }
  const tree = all.filter((p) => p.pid === root);
  for (let i = 0; i < tree.length; i++) tree.push(...all.filter((p) => p.parent === tree[i].pid));
  return tree;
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
        // Without a GPU the web view composites through Mesa's software renderer. Its worker threads cost more
        // handing tiles round than drawing them on the compositor's own thread: a fifth of a file's processor time.
        LP_NUM_THREADS: '0',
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

  // The program's process and its web processes (the WebKitWebProcess children of it).
  processes() {
    const tree = processTree(this.driver.pid);
    const host = tree.find((p) => p.name === 'korvenast');
    if (!host) throw new Error(`no korvenast below the driver: ${JSON.stringify(tree)}`);
    return { host: host.pid, web: tree.filter((p) => p.parent === host.pid && p.name.startsWith('WebKitWebProces')).map((p) => p.pid) };
  }

  // A new driver session on the program as it runs: the end of a web process ends the session that drove its page.
  // The new driver reaches the program through the inspector address its first driver gave it.
  async reattach() {
    const environment = readFileSync(`/proc/${this.processes().host}/environ`, 'utf8').split('\0');
    const target = environment.find((line) => line.startsWith('WEBKIT_INSPECTOR_SERVER='))?.split('=')[1];
    if (!target) throw new Error('the program has no inspector address');
    const port = await freePort();
    const base = `http://127.0.0.1:${port}`;
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, `--target=${target}`], { stdio: 'ignore', detached: true });
    this.reattached = [...(this.reattached ?? []), driver];
    await waitForDriver(base, 10000);
    this.session = await Session.create(base, {});
  }

  async stop({ keepProfile = false } = {}) {
    if (this.session) await this.session.delete();
    for (const driver of this.reattached ?? []) driver.kill('SIGTERM');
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
