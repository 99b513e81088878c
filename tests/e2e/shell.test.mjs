import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';

describe('the main window', () => {
  let app;
  before(async () => {
    app = await RunningApp.start();
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the page under its title and our origin', async () => {
    assert.equal(await app.session.title(), 'Korvenast');
    const page = await app.session.execute(
      `return {href: location.href, label: window.__KORVENAST_LABEL__, dark: document.documentElement.classList.contains('dark'),
               wordmark: !!document.querySelector('header img, img[alt="Korvenast"]')}`,
    );
    assert.deepEqual(page, { href: 'korvenast://localhost/index.html', label: 'main', dark: true, wordmark: true });
    const native = await app.invoke('plugin:window|title');
    assert.deepEqual(native, { ok: true, value: 'Korvenast' });
    mkdirSync('tests/e2e/artifacts', { recursive: true });
    await app.session.waitFor("return [...document.images].every((img) => img.complete && img.naturalWidth > 0)");
    await app.session.afterPaint();
    writeFileSync('tests/e2e/artifacts/main-page.png', await app.session.screenshot());
    execFileSync('import', ['-window', 'root', 'tests/e2e/artifacts/main-window.png']);
  });

  it('answers commands and sends their error texts', async () => {
    assert.deepEqual(await app.invoke('plugin:app|version'), { ok: true, value: '1.0.6' });
    const dir = await app.invoke('job_temp_dir', { jobId: 'job-e2e' });
    assert.equal(dir.ok, true);
    assert.match(dir.value, /\/korvenast-jobs\/job-e2e$/);
    assert.deepEqual(await app.invoke('job_cleanup', { jobId: 'job-e2e' }), { ok: true, value: null });

    const cases = [
      ['nope', {}, 'Command nope not found'],
      ['job_temp_dir ', { jobId: 'x' }, 'Command job_temp_dir  not found'],
      ['job_temp_dir', {}, 'invalid args `jobId` for command `job_temp_dir`: command job_temp_dir missing required key jobId'],
      ['job_temp_dir', { jobId: 5 }, 'invalid args `jobId` for command `job_temp_dir`: invalid type: integer `5`, expected a string'],
      ['job_temp_dir', { jobId: '../etc' }, 'invalid job id'],
      ['plugin:process|exit', {}, 'plugin:process|exit not allowed'],
      ['plugin:window|set_size', {}, 'plugin:window|set_size not allowed'],
      ['plugin:opener|open_url', { url: 'file:///etc/passwd' }, 'Not allowed to open url file:///etc/passwd'],
    ];
    for (const [name, args, error] of cases) {
      const reply = await app.invoke(name, args);
      assert.equal(reply.ok, false, name);
      assert.equal(reply.error, error, name);
    }
  });

  it('keeps the page inside its own origin', async () => {
    const outside = await app.session.executeAsync(
      `const done = arguments[0];
       fetch('https://example.com/').then(() => done('reached'), () => done('blocked'));`,
    );
    assert.equal(outside, 'blocked');
    const navigated = await app.session.executeAsync(
      `const done = arguments[0];
       const before = location.href;
       location.href = 'https://example.com/';
       setTimeout(() => done(location.href === before), 500);`,
    );
    assert.equal(navigated, true);
  });

  it('holds events until the page listens, then delivers them in order', async () => {
    const received = await app.session.executeAsync(
      `const done = arguments[0];
       const bridge = window.__KORVENAST_BRIDGE__;
       const original = bridge.event;
       const seen = [];
       bridge.event = (name, payload) => {
         if (!name.startsWith('e2e-')) return original(name, payload);
         seen.push([name, payload]);
         if (seen.length === 2) done(seen);
       };
       const call = (name, args) => fetch('ipc://localhost/' + encodeURIComponent(name), {
         method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)});
       call('plugin:event|emit', {event: 'e2e-first', payload: {n: 1, text: 'ü'}})
         .then(() => call('plugin:event|emit_to', {target: 'main', event: 'e2e-second', payload: null}))
         .then(() => call('plugin:event|listen', {event: 'e2e-first'}));`,
    );
    assert.deepEqual(received, [
      ['e2e-first', { n: 1, text: 'ü' }],
      ['e2e-second', null],
    ]);
  });
});
