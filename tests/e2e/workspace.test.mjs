import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { RunningApp } from './lib/app.mjs';

const xdotool = promisify(execFile).bind(null, 'xdotool');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function windowId(title) {
  const { stdout } = await xdotool(['search', '--sync', '--onlyvisible', '--name', `^${title}$`]);
  return stdout.trim().split('\n')[0];
}

// Answers a native question dialog with one key, as a user would.
async function answer(title, key) {
  const window = await windowId(title);
  await xdotool(['windowfocus', '--sync', window]);
  await pause(300);
  await xdotool(['key', key]);
}

describe('the workspace', () => {
  let app;
  let main;
  const state = (script) => app.session.execute(script);
  const box = (css) =>
    state(`const b = document.querySelector(${JSON.stringify(css)}).getBoundingClientRect();
           return {x: b.left + b.width / 2, y: b.top + b.height / 2, w: b.width, h: b.height};`);
  const pageWidth = () => state(`return document.querySelector('.pdf-page')?.getBoundingClientRect().width ?? 0`);
  const tabNames = () => state(`return [...document.querySelectorAll('[role=tab]')].map((t) => t.getAttribute('aria-selected') + ':' + t.dataset.tabId)`);
  // Real pointer input through the X server, in the window's own coordinates.
  const mouse = async (...steps) => {
    for (const step of steps) {
      await xdotool(step[0] === 'mousemove' ? ['mousemove', '--window', main, ...step.slice(1).map(String)] : step.map(String));
      await pause(60);
    }
  };
  const clickOn = async (css) => {
    const clicked = await state(`const el = document.querySelector(${JSON.stringify(css)}); el?.click(); return !!el;`);
    assert.ok(clicked, `no ${css}`);
  };
  const shot = async (name) => {
    mkdirSync('tests/e2e/artifacts', { recursive: true });
    await app.session.afterPaint();
    writeFileSync(`tests/e2e/artifacts/${name}.png`, await app.session.screenshot());
  };

  before(async () => {
    app = await RunningApp.start();
    main = await windowId('Korvenast');
  });
  after(async () => {
    await app?.stop();
  });

  it('starts on the start page and opens blank documents into tabs', async () => {
    await app.session.waitFor(`return !!document.querySelector('[data-start-page]')`);
    await shot('start-page-dark');
    const buttons = await state(`return [...document.querySelectorAll('button')].map((b) => b.title || b.textContent.trim()).filter(Boolean)`);
    assert.deepEqual(buttons.slice(0, 2), ['Open PDF (Ctrl+O)', 'New blank PDF (Ctrl+N)']);

    await clickOn('button[title="New blank PDF (Ctrl+N)"]');
    await app.session.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0 && document.querySelector('.textLayer') !== null`);
    await clickOn('button[title="New blank PDF (Ctrl+N)"]');
    await app.session.waitFor(`return document.querySelectorAll('[role=tab]').length === 2 && document.querySelector('.pdf-page canvas')?.width > 0`);
    const tabs = await tabNames();
    assert.deepEqual(tabs.map((t) => t.split(':')[0]), ['false', 'true']);
    assert.equal(await state(`return document.querySelector('input[aria-label="Page number"]').value`), '1');
    await shot('document-dark');
  });

  it('switches, reorders by dragging and splits', async () => {
    const [first, second] = (await tabNames()).map((t) => t.split(':')[1]);
    const firstBox = await box(`[data-tab-id="${first}"]`);
    await mouse(['mousemove', Math.round(firstBox.x - 20), Math.round(firstBox.y)], ['click', 1]);
    assert.deepEqual((await tabNames()).map((t) => t.split(':')[0]), ['true', 'false']);

    const from = await box(`[data-tab-id="${second}"]`);
    const to = await box(`[data-tab-id="${first}"]`);
    await mouse(['mousemove', Math.round(from.x), Math.round(from.y)], ['mousedown', 1],
      ['mousemove', Math.round(from.x - 20), Math.round(from.y)], ['mousemove', Math.round(to.x - to.w / 2 + 4), Math.round(from.y)], ['mouseup', 1]);
    assert.deepEqual((await tabNames()).map((t) => t.split(':')[1]), [second, first]);

    await clickOn('button[aria-label="Split"]');
    await app.session.waitFor(`return document.querySelectorAll('[data-pane-tab] .pdf-page canvas').length === 2`);
    await shot('split-dark');
    await clickOn('button[aria-label="Split"]');
    assert.equal(await state(`return document.querySelectorAll('[data-pane-tab]').length`), 1);
  });

  it('zooms by mode, by preset, with Ctrl+wheel and by keyboard', async () => {
    const zoom = (value) =>
      state(`const s = document.querySelector('select[aria-label="Zoom level"]');
             s.value = ${JSON.stringify(value)}; s.dispatchEvent(new Event('change', {bubbles: true}));`);
    const view = await box('[data-document-view]');
    await zoom('fitWidth');
    await app.session.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - (document.querySelector('[data-document-view]').clientWidth - 48)) < 1`);
    await zoom('1');
    await app.session.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - 612) < 1`);

    await mouse(['mousemove', Math.round(view.x), Math.round(view.y)], ['keydown', 'ctrl'], ['click', 4], ['keyup', 'ctrl']);
    await app.session.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - 612 * 1.1) < 1`);
    assert.equal(await state(`return document.querySelector('select[aria-label="Zoom level"]').selectedOptions[0].textContent`), '110%');

    await clickOn('button[aria-label="Zoom in"]');
    await app.session.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - 612 * 1.1 * 1.25) < 1`);
    await mouse(['mousemove', Math.round(view.x), Math.round(view.y)], ['click', 1], ['key', 'ctrl+0']);
    await app.session.waitFor(`return document.querySelector('select[aria-label="Zoom level"]').value === 'fitPage'`);
    const fitted = await pageWidth();
    assert.ok(fitted > 100 && fitted < view.w, `fit page gives ${fitted}`);
  });

  it('zooms with the magnifier and leaves it with Escape', async () => {
    const view = await box('[data-document-view]');
    const before = await pageWidth();
    await clickOn('button[aria-pressed][title^="Magnifier"]');
    assert.equal(await state(`return getComputedStyle(document.querySelector('[data-document-view]')).cursor`), 'zoom-in');
    await mouse(['mousemove', Math.round(view.x), Math.round(view.y)], ['click', 1]);
    await app.session.waitFor(`return Math.abs(document.querySelector('.pdf-page').getBoundingClientRect().width - ${before * 1.4}) < 1`);
    await xdotool(['key', 'Escape']);
    await app.session.waitFor(`return document.querySelector('button[title^="Magnifier"]').getAttribute('aria-pressed') === 'false'`);
  });

  it('asks before closing a tab with changes and shows the start page after the last', async () => {
    const close = async () => {
      await clickOn('[role=tab][aria-selected=true] button[title="Close tab (Ctrl+W)"]');
    };
    await close();
    await answer('Unsaved changes', 'Escape');
    await pause(300);
    assert.equal(await state(`return document.querySelectorAll('[role=tab]').length`), 2);
    await close();
    await answer('Unsaved changes', 'Return');
    await app.session.waitFor(`return document.querySelectorAll('[role=tab]').length === 1`);
    await close();
    await answer('Unsaved changes', 'Return');
    await app.session.waitFor(`return !!document.querySelector('[data-start-page]') && document.querySelectorAll('[role=tab]').length === 0`);
  });

  it('switches to the light theme', async () => {
    await clickOn('button[title="New blank PDF (Ctrl+N)"]');
    await app.session.waitFor(`return document.querySelector('.pdf-page canvas')?.width > 0`);
    await clickOn('button[title="Light mode"]');
    assert.equal(await state(`return document.documentElement.classList.contains('dark')`), false);
    await shot('document-light');
    await clickOn('[role=tab][aria-selected=true] button[title="Close tab (Ctrl+W)"]');
    await answer('Unsaved changes', 'Return');
    await app.session.waitFor(`return !!document.querySelector('[data-start-page]')`);
    await shot('start-page-light');
  });
});
