import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';
import { answer, choose } from './lib/ui.mjs';

describe('native dialogs', () => {
  let app;
  before(async () => {
    app = await RunningApp.start();
  });
  after(async () => {
    await app?.stop();
  });

  it('asks Yes/No and counts only Yes', async () => {
    const yes = app.invoke('plugin:dialog|message', { title: 'Replace file?', message: 'plan.pdf exists.', kind: 'warning', buttons: 'YesNo' });
    await answer('Replace file\\?', 'Return');
    assert.deepEqual(await yes, { ok: true, value: true });

    const no = app.invoke('plugin:dialog|message', { title: 'Discard changes?', message: 'x', buttons: 'YesNo' });
    await answer('Discard changes\\?', 'Escape');
    assert.deepEqual(await no, { ok: true, value: false });
  });

  it('opens and saves through the file chooser', async () => {
    const folder = join(app.profile.home, 'Jobs');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'Site Plan.PDF'), '%PDF-1.4\n');

    const opened = app.invoke('plugin:dialog|open', {
      title: 'Open PDF', multiple: false, filters: [{ name: 'PDF', extensions: ['pdf'] }], defaultPath: folder,
    });
    await choose('Open PDF', join(folder, 'Site Plan.PDF'));
    assert.deepEqual(await opened, { ok: true, value: join(folder, 'Site Plan.PDF') });

    const cancelled = app.invoke('plugin:dialog|open', { title: 'Open PDF', multiple: true });
    await answer('Open PDF', 'Escape');
    assert.deepEqual(await cancelled, { ok: true, value: null });

    const saved = app.invoke('plugin:dialog|save', { title: 'Save As', defaultPath: join(folder, 'Site Plan (copy).pdf') });
    await answer('Save As', 'Return');
    assert.deepEqual(await saved, { ok: true, value: join(folder, 'Site Plan (copy).pdf') });
  });
});
