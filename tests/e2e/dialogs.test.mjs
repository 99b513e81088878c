import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { RunningApp } from './lib/app.mjs';

const xdotool = promisify(execFile).bind(null, 'xdotool');

// Waits for the native window with this title, focuses it and types the keys as a user would.
async function answer(title, ...steps) {
  const { stdout } = await xdotool(['search', '--sync', '--onlyvisible', '--name', `^${title}$`]);
  const window = stdout.trim().split('\n')[0];
  await xdotool(['windowfocus', '--sync', window]);
  await new Promise((r) => setTimeout(r, 300)); // let the dialog settle its own focus
  for (const step of steps) {
    if (step.type) await xdotool(['type', '--delay', '5', step.type]);
    else await xdotool(['key', step.key]);
    await new Promise((r) => setTimeout(r, 100));
  }
}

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
    await answer('Replace file\\?', { key: 'Return' });
    assert.deepEqual(await yes, { ok: true, value: true });

    const no = app.invoke('plugin:dialog|message', { title: 'Discard changes?', message: 'x', buttons: 'YesNo' });
    await answer('Discard changes\\?', { key: 'Escape' });
    assert.deepEqual(await no, { ok: true, value: false });
  });

  it('opens and saves through the file chooser', async () => {
    const folder = join(app.profile.home, 'Jobs');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'Site Plan.PDF'), '%PDF-1.4\n');

    const opened = app.invoke('plugin:dialog|open', {
      title: 'Open PDF', multiple: false, filters: [{ name: 'PDF', extensions: ['pdf'] }], defaultPath: folder,
    });
    await answer('Open PDF', { key: 'ctrl+l' }, { type: join(folder, 'Site Plan.PDF') }, { key: 'Return' });
    assert.deepEqual(await opened, { ok: true, value: join(folder, 'Site Plan.PDF') });

    const cancelled = app.invoke('plugin:dialog|open', { title: 'Open PDF', multiple: true });
    await answer('Open PDF', { key: 'Escape' });
    assert.deepEqual(await cancelled, { ok: true, value: null });

    const saved = app.invoke('plugin:dialog|save', { title: 'Save As', defaultPath: join(folder, 'Site Plan (copy).pdf') });
    await answer('Save As', { key: 'Return' });
    assert.deepEqual(await saved, { ok: true, value: join(folder, 'Site Plan (copy).pdf') });
  });
});
