import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { binary, makeProfile, RunningApp } from './lib/app.mjs';
import { startKeyring } from './lib/keyring.mjs';

const PDF = '%PDF-1.4\n%%EOF\n';

function profileEnv(profile) {
  return {
    ...process.env,
    HOME: profile.home,
    XDG_DATA_HOME: profile.dataHome,
    XDG_RUNTIME_DIR: profile.runtimeDir,
  };
}

// The application's own process: the descendant of the driver that runs our binary.
function appPid(root) {
  const target = realpathSync(binary);
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift();
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === target) return pid;
    } catch {
      // gone, or not ours to read
    }
    for (const task of readdirSync(`/proc/${pid}/task`, { withFileTypes: false })) {
      const children = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      if (children) queue.push(...children.split(/\s+/).map(Number));
    }
  }
  return null;
}

describe('launch paths and second launches', () => {
  let app;
  let work;
  before(async () => {
    const profile = makeProfile();
    work = join(profile.root, 'work');
    mkdirSync(join(work, 'plans'), { recursive: true });
    writeFileSync(join(work, 'a.pdf'), PDF);
    writeFileSync(join(work, 'plans/b.pdf'), PDF);
    app = await RunningApp.start({
      profile,
      args: ['--korvenast-merge', join(work, 'a.pdf'), `${work}//plans/./b.pdf`, join(work, 'missing.pdf'), work],
    });
  });
  after(async () => {
    await app?.stop();
  });

  it('hands the page the flags and the files that exist', async () => {
    const reply = await app.invoke('get_cli_open_paths');
    assert.deepEqual(reply, { ok: true, value: ['--korvenast-merge', join(work, 'a.pdf'), join(work, 'plans/b.pdf')] });
  });

  it('passes a second launch to the running instance, which receives its arguments and folder', async () => {
    await app.session.executeAsync(
      `const done = arguments[0];
       const bridge = window.__KORVENAST_BRIDGE__;
       const original = bridge.event;
       window.__handovers = [];
       bridge.event = (name, payload) => {
         if (name === 'single-instance-open') window.__handovers.push(payload);
         return original(name, payload);
       };
       fetch('ipc://localhost/' + encodeURIComponent('plugin:event|listen'), {
         method: 'POST', headers: {'Content-Type': 'application/json'},
         body: JSON.stringify({event: 'single-instance-open'})}).then(() => done(true));`,
    );
    const started = Date.now();
    const second = spawnSync(binary, ['plans/b.pdf', '--korvenast-print', 'a|b.pdf'], {
      cwd: work,
      env: profileEnv(app.profile),
      timeout: 15000,
    });
    assert.equal(second.status, 0, String(second.stderr));
    const took = Date.now() - started;
    assert.ok(took < 5000, `the second launch ends at once (took ${took} ms)`);
    await app.session.waitFor('return window.__handovers.length === 1');
    const [payload] = await app.session.execute('return window.__handovers');
    assert.deepEqual(payload, { args: [binary, 'plans/b.pdf', '--korvenast-print', 'a|b.pdf'], cwd: work });
  });
});

describe('file-manager entries', () => {
  let app;
  before(async () => {
    app = await RunningApp.start();
  });
  after(async () => {
    await app?.stop();
  });

  it('appear for PDF files and disappear again', async () => {
    const env = profileEnv(app.profile);
    const registered = () => execFileSync('gio', ['mime', 'application/pdf'], { env, encoding: 'utf8' });
    assert.deepEqual(await app.invoke('context_menu_enabled'), { ok: true, value: false });
    assert.deepEqual(await app.invoke('set_context_menu', { enable: true }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('context_menu_enabled'), { ok: true, value: true });
    for (const verb of ['open', 'merge', 'print']) {
      assert.match(registered(), new RegExp(`com\\.korvenast\\.desktop\\.${verb}\\.desktop`));
    }
    const entry = readFileSync(join(app.profile.dataHome, 'applications/com.korvenast.desktop.merge.desktop'), 'utf8');
    assert.match(entry, /^Exec=.*korvenast --korvenast-merge %F$/m);
    assert.ok(existsSync(join(app.profile.dataHome, 'nautilus/scripts/Print with Korvenast')));

    assert.deepEqual(await app.invoke('set_context_menu', { enable: false }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('context_menu_enabled'), { ok: true, value: false });
    assert.doesNotMatch(registered(), /com\.korvenast\.desktop\./);
  });
});

describe('predecessor migration', () => {
  let keyring;
  let profile;
  // A bus of its own: every start of the app asks the Secret Service, which would
  // otherwise leave a keyring of an earlier test owning the shared session bus.
  const bus = () => ({ DBUS_SESSION_BUS_ADDRESS: keyring.address });
  const store = (service, secret) =>
    spawnSync('secret-tool', ['store', '--label=Vexlit', 'service', service, 'account', 'gateway_token'], {
      env: { ...profileEnv(profile), ...bus() },
      input: secret,
    });

  before(() => {
    profile = makeProfile({ firstRun: true });
    keyring = startKeyring(profile);
    const stored = store('Vexlit', 'token-1');
    assert.equal(stored.status, 0, String(stored.stderr));
    const legacy = join(profile.dataHome, 'com.vx.vexlit');
    mkdirSync(join(legacy, 'user-templates'), { recursive: true });
    writeFileSync(join(legacy, 'settings.json'), '{"theme":"light"}');
    writeFileSync(join(legacy, 'user-templates/form.pdf'), PDF);
  });
  after(() => {
    keyring?.stop();
    rmSync(profile.root, { recursive: true, force: true });
  });

  it('copies the folder and the secrets on the first start only', async () => {
    const target = join(profile.dataHome, 'com.korvenast.desktop');
    let app = await RunningApp.start({ profile, env: bus() });
    await app.stop({ keepProfile: true });
    assert.equal(readFileSync(join(target, 'settings.json'), 'utf8'), '{"theme":"light"}');
    assert.equal(readFileSync(join(target, 'user-templates/form.pdf'), 'utf8'), PDF);
    assert.equal(keyring.lookup('Korvenast', 'gateway_token'), 'token-1');
    assert.equal(keyring.lookup('Korvenast', 'anthropic_api_key'), null);

    store('Vexlit', 'token-2');
    writeFileSync(join(profile.dataHome, 'com.vx.vexlit/later.json'), '{}');
    app = await RunningApp.start({ profile, env: bus() });
    await app.stop({ keepProfile: true }); // the keyring keeps its files there
    assert.equal(existsSync(join(target, 'later.json')), false);
    assert.equal(keyring.lookup('Korvenast', 'gateway_token'), 'token-1');
  });
});

describe('an interrupted file write', () => {
  let app;
  before(async () => {
    app = await RunningApp.start();
  });
  after(async () => {
    await app?.stop();
  });

  it('leaves the original file whole when the program dies in the middle', async () => {
    const folder = join(app.profile.root, 'docs');
    mkdirSync(folder);
    const target = join(folder, 'plan.pdf');
    writeFileSync(target, PDF);
    const pid = appPid(app.driver.pid);
    assert.ok(pid, 'the application process was found');
    // The write runs on the UI thread, so the driver's answer waits for it: watch the folder meanwhile.
    const sent = app.session.execute(
      `const bytes = new Uint8Array(256 * 1024 * 1024).fill(65);
       fetch('ipc://localhost/write_file_bytes', {method: 'POST',
         headers: {'Content-Type': 'application/octet-stream', 'x-path': encodeURIComponent(arguments[0])},
         body: bytes}).catch(() => {});
       return true;`,
      target,
    );
    const end = Date.now() + 90000;
    let killed = false;
    while (!killed && Date.now() < end) {
      if (readdirSync(folder).some((name) => name.startsWith('.plan.pdf.tmp-'))) {
        process.kill(pid, 'SIGKILL');
        killed = true;
      }
      await new Promise((r) => setImmediate(r)); // keeps reading the driver's output
    }
    await sent.catch(() => {});
    assert.ok(killed, 'the write was caught in the middle');
    assert.equal(readFileSync(target, 'utf8'), PDF);
  });
});
