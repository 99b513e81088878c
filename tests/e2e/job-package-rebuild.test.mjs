import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeProfile, RunningApp } from './lib/app.mjs';
import { activeTab, builderSteps, button, DIALOG, inDialog, toast, writePdf } from './lib/packageBuilder.mjs';
import { cameraJpeg } from './lib/photos.mjs';
import { choose, pause, typeInto, userOf } from './lib/ui.mjs';

const run = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });

// The manifest a saved package carries in its Keywords.
function manifestOf(path) {
  const keywords = run('pdfinfo', path).match(/^Keywords:\s+(.*)$/m)?.[1] ?? '';
  const keyword = keywords.split(/[\s,;]+/).find((word) => word.startsWith('KorvenastJobPackage:'));
  assert.ok(keyword, keywords);
  return JSON.parse(Buffer.from(keyword.slice('KorvenastJobPackage:'.length), 'base64').toString('utf8'));
}

describe('a job package built here from a network share and a home below /var, re-edited', () => {
  const profile = makeProfile();
  // Where the file manager mounts a network share, and where some systems keep their users' homes.
  const share = join('/run/user', String(process.getuid()), 'gvfs', `smb-share:server=nas,share=jobs-${process.pid}`);
  const varHome = join('/var/home', `korvenast-e2e-${process.pid}`);
  const sharedPdf = join(share, 'Survey.pdf');
  const localPdf = join(profile.home, 'Local scope.pdf');
  const photo = join(varHome, 'Pictures', 'gutter.jpg');
  const saved = join(profile.home, 'Share packet.pdf');
  let app;
  let user;
  let openBuilder;
  let saveActiveAs;

  before(async () => {
    mkdirSync(share, { recursive: true });
    mkdirSync(join(varHome, 'Pictures'), { recursive: true });
    // The surveyor's file, written by Ghostscript.
    const ps = join(profile.home, 'survey.ps');
    writeFileSync(ps, '/Helvetica findfont 20 scalefont setfont 72 700 moveto (Boundary survey from the share) show showpage\n');
    execFileSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite', `-sOutputFile=${sharedPdf}`, ps]);
    await writePdf(localPdf, 1, 'Local scope');
    cameraJpeg(photo, { width: 800, height: 600, label: 'GUTTER', dateTimeOriginal: '2024:05:17 08:30:00' });
    app = await RunningApp.start({ profile });
    user = await userOf(app);
    ({ openBuilder, saveActiveAs } = builderSteps(user));
  });
  after(async () => {
    await app?.stop();
    rmSync(share, { recursive: true, force: true });
    rmSync(varHome, { recursive: true, force: true });
  });

  const rows = `[...document.querySelectorAll('[data-document-row]')]`;
  const rowMarks = `${rows}.map((r) => r.querySelector('input').value + (r.textContent.includes('Unavailable') ? ' unavailable' : ''))`;

  async function reopenAndEdit() {
    await user.mouse(['key', 'ctrl+w']);
    await user.waitFor(`return !document.querySelector('[role=tab]')`);
    await user.mouse(['key', 'ctrl+o']);
    await choose('Open PDF', saved);
    await user.waitFor(`return ${activeTab} === 'Share packet.pdf' && document.querySelector('.pdf-page canvas')?.width > 0`, 20000);
    await openBuilder();
    await user.waitFor(`return document.querySelector('${DIALOG} input[aria-label="Job / packet name"]').value === 'Gutter job'`, 20000);
  }

  // The dialog shows what it held before until the package's own list is read back and looked at, and then
  // shows the photos: the documents are looked at again until their marks settle.
  const marksBecome = async (marks) => {
    const documents = `(${rows}.length === 0 && ${inDialog('button', 'Documents 2')}?.click(), ${rowMarks})`;
    await user.waitFor(`return ${documents}.join() === ${JSON.stringify(marks.join())}`, 20000).catch(() => undefined);
    assert.deepEqual(await user.state(`return ${rowMarks}`), marks);
  };

  async function rebuildAndSave() {
    await user.state(`${button('Build package')}.click()`);
    await user.waitFor(`return ${toast}?.startsWith('Job package updated')`, 60000);
    const before = statSync(saved).mtimeMs;
    await user.mouse(['key', 'ctrl+s']);
    await user.waitFor(`return !document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`, 20000);
    for (let i = 0; i < 100 && statSync(saved).mtimeMs === before; i++) await pause(100);
  }

  it('builds the package from the share, the home below /var and the user’s own folder', async () => {
    await openBuilder();
    await typeInto(user, `${DIALOG} input[aria-label="Job / packet name"]`, 'Gutter job');
    for (const path of [sharedPdf, localPdf]) {
      const count = await user.state(`return ${rows}.length`);
      await user.state(`${button('Add PDFs')}.click(); document.activeElement.blur()`);
      await choose('Add PDFs', path);
      await user.waitFor(`return ${rows}.length === ${count + 1}`, 20000);
    }
    await user.state(`${button('Add photos')}.click(); document.activeElement.blur()`);
    await choose('Add photos', photo);
    await user.waitFor(`return document.querySelector('[data-photo-card] img')`, 20000);
    await user.state(`${button('Build package')}.click()`);
    await user.waitFor(`return ${toast}?.startsWith('Job package opened')`, 60000);
    await saveActiveAs(saved);
    const text = run('pdftotext', saved, '-');
    assert.match(text, /Boundary survey from the share/);
    assert.match(text, /Local scope 1 general notes/);
  });

  it('keeps a document whose share went away in the package’s contents, marked, and takes it back when it returns', async () => {
    renameSync(sharedPdf, `${sharedPdf}.away`);
    await reopenAndEdit();
    await marksBecome(['Survey unavailable', 'Local scope']);
    // The photo below /var/home is the user's own and is used: only the file that is gone is left out.
    assert.match(await user.state(`return document.querySelector('${DIALOG}').textContent`), /1 unavailable item is left out/);
    await user.shot('job-package-share-away');
    await rebuildAndSave();
    assert.doesNotMatch(run('pdftotext', saved, '-'), /Boundary survey/);
    assert.deepEqual(manifestOf(saved).pdfs, [
      { path: sharedPdf, label: 'Survey', unavailable: true },
      { path: localPdf, label: 'Local scope' },
    ]);
    assert.deepEqual(manifestOf(saved).photos.map((entry) => entry.path), [photo]);

    renameSync(`${sharedPdf}.away`, sharedPdf);
    await reopenAndEdit();
    await marksBecome(['Survey', 'Local scope']);
    await rebuildAndSave();
    const text = run('pdftotext', saved, '-');
    assert.match(text, /Boundary survey from the share/);
    assert.equal(run('pdfimages', '-list', saved).trim().split('\n').length - 2, 1);
    assert.deepEqual(manifestOf(saved).pdfs.map((entry) => entry.unavailable ?? false), [false, false]);
  });
});
