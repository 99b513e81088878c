import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { RunningApp } from './lib/app.mjs';
import { scannedPdf } from './lib/scans.mjs';

const run = promisify(execFile);

// Runs a job command from the page, collecting its "job-progress:" events as the page receives them; when
// `cancelAfter` progress events have arrived, the page cancels the job.
function runJob(app, command, args, cancelAfter = 0) {
  return app.session.executeAsync(
    `const [command, args, cancelAfter, done] = arguments;
     const call = (name, body) => fetch('ipc://localhost/' + encodeURIComponent(name), {
       method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body),
     }).then(async (r) => ({ok: r.ok, value: await r.json()}));
     const bridge = window.__KORVENAST_BRIDGE__;
     const original = bridge.event;
     const progress = [];
     const name = 'job-progress:' + args.jobId;
     bridge.event = (event, payload) => {
       if (event !== name) return original(event, payload);
       progress.push(payload);
       if (progress.length === cancelAfter) call('sidecar_cancel', {jobId: args.jobId});
     };
     call('plugin:event|listen', {event: name})
       .then(() => call(command, args))
       .then((reply) => { bridge.event = original; done({reply, progress}); });`,
    command,
    args,
    cancelAfter,
  );
}

describe('outside-tool jobs', () => {
  let app;
  before(async () => {
    app = await RunningApp.start();
  });
  after(async () => {
    await app?.stop();
  });

  it('makes a scanned PDF searchable with live page progress', async () => {
    const scan = await scannedPdf(app.profile.root, 'plans', ['Crane lift plan', 'Carrier letter']);
    const { stdout: before } = await run('pdftotext', [scan, '-']);
    assert.doesNotMatch(before, /Crane/);

    const { reply, progress } = await runJob(app, 'ocr_document', { jobId: 'job-e2e-ocr', inputPath: scan });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    const { stdout: text } = await run('pdftotext', [reply.value, '-']);
    assert.match(text, /Crane lift plan/);
    assert.match(text, /Carrier letter/);
    assert.deepEqual(progress.map((p) => [p.stage, p.total]), [['prepare', 2], ['ocr', 2], ['ocr', 2], ['merge', 2]]);
    assert.deepEqual(progress.slice(1).map((p) => p.page).sort(), [1, 2, 2]);
    assert.deepEqual(await app.invoke('job_cleanup', { jobId: 'job-e2e-ocr' }), { ok: true, value: null });
  });

  it('cancels a running OCR job from the page', async () => {
    const pages = Array.from({ length: 10 }, (_, i) => `Daily report page ${i + 1}`);
    const scan = await scannedPdf(app.profile.root, 'long', pages);
    const { reply, progress } = await runJob(app, 'ocr_document', { jobId: 'job-e2e-cancel', inputPath: scan }, 1);
    assert.deepEqual(reply, { ok: false, value: 'cancelled' });
    assert.ok(progress.length < 10);
    // The failed run took its folder with it; asking for it again makes a new, empty one.
    const folder = await app.invoke('job_temp_dir', { jobId: 'job-e2e-cancel' });
    const { stdout } = await run('ls', ['-A', folder.value]);
    assert.equal(stdout, '');
  });

  it('protects a copy with AES-256 and opens it again with its password', async () => {
    const folder = (await app.invoke('job_temp_dir', { jobId: 'job-e2e-protect' })).value;
    await run('gs', ['-q', '-sDEVICE=pdfwrite', '-o', join(folder, 'input.pdf'), '-c', '/Helvetica findfont 20 scalefont setfont 72 700 moveto (Close-out packet) show showpage']);
    const locked = join(app.profile.root, 'locked copy.pdf');
    const password = 'crew "north" 7';
    assert.deepEqual(
      await app.invoke('pdf_encrypt', { jobId: 'job-e2e-protect', inputPath: join(folder, 'input.pdf'), outputPath: locked, password }),
      { ok: true, value: null },
    );
    const { stdout: shown } = await run('qpdf', ['--show-encryption', locked]);
    assert.match(shown, /R = 6/);
    assert.match(shown, /file encryption method: AESv3/);
    assert.deepEqual(await app.invoke('pdf_is_encrypted', { jobId: 'job-e2e-check', path: locked }), { ok: true, value: true });

    const opened = join(folder, 'decrypted.pdf');
    const wrong = await app.invoke('pdf_decrypt', { jobId: 'job-e2e-open', inputPath: locked, outputPath: opened, password: 'crew' });
    assert.deepEqual(wrong, { ok: false, status: wrong.status, error: 'Wrong password' });
    assert.deepEqual(
      await app.invoke('pdf_decrypt', { jobId: 'job-e2e-open', inputPath: locked, outputPath: opened, password }),
      { ok: true, value: null },
    );
    const { stdout: text } = await run('pdftotext', [opened, '-']);
    assert.match(text, /Close-out packet/);
    assert.deepEqual(await app.invoke('job_cleanup', { jobId: 'job-e2e-protect' }), { ok: true, value: null });
  });
});
