import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp, makeProfile } from './lib/app.mjs';
import { exifApp1 } from './lib/photos.mjs';

// The reply's keys in the order the page sees them (WebDriver's own transfer does not keep object key order).
function keysInPage(app, name, args) {
  return app.session.executeAsync(
    `const [name, args, done] = arguments;
     fetch('ipc://localhost/' + name, {method: 'POST', body: JSON.stringify(args)})
       .then((r) => r.json()).then((value) => done(Object.keys(value)), (e) => done(String(e)));`,
    name,
    args,
  );
}

describe('photos, company kits and templates through the real channel', () => {
  let app;
  const profile = makeProfile();
  const dataDir = join(profile.dataHome, 'com.korvenast.desktop');
  const kit = { companyName: 'Harbour Roofing', companyPhone: '555-0100', licenses: ['RC-1', 'RC-2'] };
  const presets = [{ id: 'crane', label: 'CRANE', radius: 40 }];
  const stamps = [{ id: 's1', label: 'APPROVED', dataUrl: 'data:image/png;base64,iVBORw0KGgo=' }];

  before(async () => {
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(join(dataDir, 'company-kit.json'), JSON.stringify(kit));
    writeFileSync(join(dataDir, 'site-presets.json'), JSON.stringify(presets));
    writeFileSync(join(dataDir, 'stamps.json'), JSON.stringify(stamps));
    app = await RunningApp.start({ profile });
  });
  after(async () => {
    await app?.stop();
  });

  it('imports a rotated camera JPEG into the job folder, upright and scaled', async () => {
    const plain = join(profile.root, 'plain.jpg');
    execFileSync('convert', [
      '-size',
      '2000x1000',
      'xc:red',
      '-fill',
      'blue',
      '-draw',
      'rectangle 1000,0 2000,1000',
      plain,
    ]);
    const jpeg = readFileSync(plain);
    const camera = join(profile.root, 'IMG_0412.JPG');
    writeFileSync(camera, Buffer.concat([jpeg.subarray(0, 2), exifApp1({ orientation: 6, dateTimeOriginal: '2024:05:17 08:30:00' }), jpeg.subarray(2)]));

    const reply = await app.invoke('import_photo', { jobId: 'job-e2e-photos', path: camera, index: 3 });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    const { jpegPath, width, height, takenAt, gps } = reply.value;
    assert.match(jpegPath, /\/korvenast-jobs\/job-e2e-photos\/photo-0003\.jpg$/);
    assert.deepEqual(
      { width, height, takenAt, gps },
      { width: 800, height: 1600, takenAt: '2024-05-17 08:30:00', gps: null },
    );
    assert.deepEqual(await keysInPage(app, 'import_photo', { jobId: 'job-e2e-photos', path: camera, index: 3 }), [
      'jpegPath',
      'width',
      'height',
      'takenAt',
      'gps',
    ]);
    assert.equal(execFileSync('identify', ['-format', '%wx%h', jpegPath]).toString(), '800x1600');
    // Turned a quarter clockwise: the red left half is now on top.
    const top = execFileSync('convert', [
      jpegPath,
      '-crop',
      '1x1+400+100',
      '-format',
      '%[fx:int(255*r)],%[fx:int(255*b)]',
      'info:',
    ]);
    const [red, blue] = top.toString().split(',').map(Number);
    assert.ok(red > 200 && blue < 60, `top is ${top}`);

    const heic = await app.invoke('import_photo', {
      jobId: 'job-e2e-photos',
      path: join(profile.root, 'IMG_1.HEIC'),
      index: 4,
    });
    assert.deepEqual(heic, {
      ok: false,
      status: heic.status,
      error: "IMG_1.HEIC: HEIC photos aren't supported yet — export as JPEG from Photos first",
    });
    assert.deepEqual(await app.invoke('job_cleanup', { jobId: 'job-e2e-photos' }), { ok: true, value: null });
  });

  it('exports the company kit and imports it back unchanged', async () => {
    const destPath = join(profile.root, 'Harbour.kvkit');
    assert.deepEqual(await app.invoke('export_company_kit', { destPath }), { ok: true, value: null });
    const listing = execFileSync('unzip', ['-Z1', destPath]).toString().trim().split('\n');
    assert.deepEqual(listing, ['company-kit.json', 'site-presets.json', 'stamps.json', 'manifest.json']);
    const reply = await app.invoke('import_company_kit', { srcPath: destPath });
    assert.deepEqual(reply, { ok: true, value: { schemaVersion: 1, kit, presets, stamps } });
    assert.deepEqual(await keysInPage(app, 'import_company_kit', { srcPath: destPath }), [
      'schemaVersion',
      'kit',
      'presets',
      'stamps',
    ]);

    const notAKit = await app.invoke('import_company_kit', { srcPath: join(dataDir, 'company-kit.json') });
    assert.equal(notAKit.error, "That file isn't a Company Kit (.kvkit)");
  });

  it('lists every shipped template and manages the user folder', async () => {
    const manifest = JSON.parse(readFileSync('resources/templates/manifest.json', 'utf8'));
    const reply = await app.invoke('list_templates');
    assert.equal(reply.ok, true, JSON.stringify(reply));
    assert.deepEqual(
      reply.value.map(({ file, name, category }) => ({ file, name, category })),
      manifest,
    );
    for (const t of reply.value)
      assert.match(t.path, new RegExp(`/resources/templates/${t.file.replace('.', '\\.')}$`));

    const dir = await app.invoke('user_templates_dir');
    assert.deepEqual(dir, { ok: true, value: join(dataDir, 'templates') });
    writeFileSync(join(dir.value, 'Mine-abc.pdf'), '%PDF-1.7');
    assert.deepEqual(await app.invoke('delete_user_template', { file: 'Mine-abc.pdf' }), { ok: true, value: null });
    const refused = await app.invoke('delete_user_template', { file: '../company-kit.json' });
    assert.equal(refused.error, 'invalid template file name');
  });
});
