import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { RunningApp, binary } from './lib/app.mjs';

const xdotool = promisify(execFile).bind(null, 'xdotool');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Moves the pointer in small steps, as a hand does; drag-and-drop needs the motion in between.
async function glide(from, to, steps = 12) {
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from[0] + ((to[0] - from[0]) * i) / steps);
    const y = Math.round(from[1] + ((to[1] - from[1]) * i) / steps);
    await xdotool(['mousemove', String(x), String(y)]);
    await pause(30);
  }
}

describe('files dragged onto the window', () => {
  let app;
  let source;
  let files;
  before(async () => {
    app = await RunningApp.start();
    const folder = join(app.profile.home, 'Plans');
    mkdirSync(folder, { recursive: true });
    files = [join(folder, 'A-101 Site Plan.pdf'), join(folder, 'photo.jpg')];
    for (const f of files) writeFileSync(f, 'x');
    // Record the window events the page receives.
    await app.session.executeAsync(`
      const done = arguments[0];
      window.__drops = [];
      const bridge = window.__KORVENAST_BRIDGE__;
      const original = bridge.event;
      bridge.event = (name, payload) => name.startsWith('window:drag') || name === 'window:drop'
        ? window.__drops.push([name, payload]) : original(name, payload);
      fetch('ipc://localhost/' + encodeURIComponent('plugin:event|listen'), {
        method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({event: 'window:drop'}),
      }).then(() => done(true));`);
    source = spawn(join(dirname(binary), '../tests/drag_files'), files, { stdio: 'ignore' });
    await xdotool(['search', '--sync', '--onlyvisible', '--name', '^drag-files$']);
    await pause(300);
  });
  after(async () => {
    source?.kill();
    await app?.stop();
  });

  it('reach the page as paths with the drop position, and a drop cancels the leave', async () => {
    await xdotool(['mousemove', '1330', '830']);
    await xdotool(['mousedown', '1']);
    await glide([1330, 830], [700, 450]);
    // Held still a moment before letting go, as a hand does: the source sends its next position only once the
    // window has answered the last, so on a busy machine a quick release drops where the pointer was a step before.
    await pause(400);
    await xdotool(['mouseup', '1']);
    await pause(500);
    const events = await app.session.execute('return window.__drops.splice(0)');
    assert.deepEqual(events.map(([name]) => name), ['window:drag-enter', 'window:drop']);
    const [, drop] = events[1];
    assert.deepEqual(drop.paths, files);
    assert.equal(typeof drop.position.x, 'number');
    assert.ok(Math.abs(drop.position.x - 700) < 40 && Math.abs(drop.position.y - 450) < 40, JSON.stringify(drop.position));
  });

  it('tells the page when a drag leaves without dropping', async () => {
    await xdotool(['mousemove', '1330', '830']);
    await xdotool(['mousedown', '1']);
    await glide([1330, 830], [700, 450]);
    await glide([700, 450], [1330, 830]);
    await xdotool(['mouseup', '1']);
    await pause(500);
    const names = (await app.session.execute('return window.__drops.splice(0)')).map(([name]) => name);
    assert.deepEqual(names, ['window:drag-enter', 'window:drag-leave']);
  });
});
