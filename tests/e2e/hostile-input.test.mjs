// Hostile and odd input through the page's own channel: every request gets a clear answer, the wrong file is never
// touched, and the host stays alive and answering.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';
import { makePdf } from './lib/pdfs.mjs';

const NUL = '\u0000';

describe('hostile input through the channel', () => {
  let app;
  let work;
  before(async () => {
    app = await RunningApp.start();
    work = app.profile.root;
  });
  after(async () => {
    await app?.stop();
  });

  // Posts a body as it stands (no JSON.stringify: the page's own encoder cannot even make it).
  const post = (name, body) =>
    app.session.executeAsync(
      `const [name, body, done] = arguments;
       fetch('ipc://localhost/' + encodeURIComponent(name), {
         method: 'POST', headers: {'Content-Type': 'application/json'}, body,
       }).then(async (r) => done({status: r.status, body: await r.json()}), (e) => done({error: String(e)}));`,
      name,
      body,
    );
  const stillAnswering = async () => assert.deepEqual(await app.invoke('get_cli_open_paths'), { ok: true, value: [] });

  it('refuses deeply nested bodies with a clear error and lives on', async () => {
    const deep = '['.repeat(100000) + ']'.repeat(100000);
    const refusal = { status: 400, body: 'invalid args: the request body nests deeper than 256 levels' };
    assert.deepEqual(await post('plugin:event|emit', `{"event":"x","payload":${deep}}`), refusal);
    assert.deepEqual(await post('ai_message', `{"requestId":"r1","payload":${deep}}`), refusal);
    await stillAnswering();
  });

  it('answers at once for endless files, pipes and devices', async () => {
    const pipe = join(work, 'pipe.pdf');
    execFileSync('mkfifo', [pipe]);
    assert.deepEqual(await app.invoke('read_file_bytes', { path: '/dev/zero' }), {
      ok: false,
      status: 400,
      error: 'Failed to read /dev/zero: not a regular file',
    });
    assert.deepEqual(await app.invoke('get_file_size', { path: '/dev/urandom' }), {
      ok: false,
      status: 400,
      error: 'Failed to stat /dev/urandom: not a regular file',
    });
    const notRegular = (command, key) => `invalid args \`${key}\` for command \`${command}\`: not a regular file`;
    assert.deepEqual(await app.invoke('pdf_page_count', { path: pipe }), {
      ok: false,
      status: 400,
      error: notRegular('pdf_page_count', 'path'),
    });
    assert.deepEqual(await app.invoke('pdf_is_encrypted', { jobId: 'job-1', path: '/dev/zero' }), {
      ok: false,
      status: 400,
      error: notRegular('pdf_is_encrypted', 'path'),
    });
    await stillAnswering();
  });

  it('never lets a NUL or a relative path pick another file', async () => {
    const templates = (await app.invoke('user_templates_dir')).value;
    const victim = join(templates, 'victim.pdf');
    writeFileSync(victim, '%PDF-1.4\n%%EOF\n');
    const nul = 'invalid args `file` for command `delete_user_template`: the text holds a NUL character';
    assert.deepEqual(await app.invoke('delete_user_template', { file: `victim.pdf${NUL}.bak` }), {
      ok: false,
      status: 400,
      error: nul,
    });
    assert.ok(existsSync(victim));

    const kit = await app.invoke('import_company_kit', { srcPath: `${victim}${NUL}x` });
    assert.equal(kit.error, 'invalid args `srcPath` for command `import_company_kit`: the text holds a NUL character');

    const relative = await app.session.executeAsync(`const done = arguments[0];
      fetch('ipc://localhost/write_file_bytes', {method: 'POST', body: new Uint8Array([1, 2]),
        headers: {'Content-Type': 'application/octet-stream', 'x-path': 'stray.pdf'}})
        .then(async (r) => done({status: r.status, body: await r.json()}));`);
    assert.deepEqual(relative, { status: 400, body: 'Failed to write stray.pdf: the path is not absolute' });
    assert.equal(existsSync(join(process.cwd(), 'stray.pdf')), false);
  });

  it('leaves a pipe in place of a save target', async () => {
    const pipe = join(work, 'target.pdf');
    execFileSync('mkfifo', [pipe]);
    const reply = await app.session.executeAsync(
      `const [path, done] = arguments;
       fetch('ipc://localhost/write_file_bytes', {method: 'POST', body: new Uint8Array([1, 2]),
         headers: {'Content-Type': 'application/octet-stream', 'x-path': encodeURIComponent(path)}})
         .then(async (r) => done({status: r.status, body: await r.json()}));`,
      pipe,
    );
    assert.deepEqual(reply, { status: 400, body: `Failed to write ${pipe}: not a regular file` });
    assert.ok(statSync(pipe).isFIFO());
  });

  it('renders a huge sheet within the pixel bound and says so', async () => {
    const sheet = join(work, 'sheet.pdf');
    writeFileSync(sheet, await makePdf({ size: [1900, 1900], label: 'Site plan' }));
    const out = join(work, 'sheet.png');
    const reply = await app.invoke('render_page_png', { path: sheet, page: 1, dpi: 1200, outPath: out });
    assert.deepEqual(reply, {
      ok: true,
      value: {
        path: out,
        width: 7996,
        height: 7996,
        dpi: 303,
        warning: 'The page is too large to render at 1200 dpi; it was rendered at 303 dpi.',
      },
    });
    const png = readFileSync(out);
    assert.equal(png.readUInt32BE(16), 7996);
    await stillAnswering();
  });

  it('refuses a key with a line break before storing it', async () => {
    assert.deepEqual(await app.invoke('ai_set_key', { key: 'sk-one\nsk-two' }), {
      ok: false,
      status: 400,
      error: 'The key holds a line break or another control character',
    });
    assert.deepEqual(await app.invoke('ai_key_status'), { ok: true, value: false });
  });
});
