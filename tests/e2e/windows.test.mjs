import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { RunningApp } from './lib/app.mjs';

const CALL = `const call = (name, args = {}) => fetch('ipc://localhost/' + encodeURIComponent(name), {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)}).then((r) => r.json());`;

describe('closing windows', () => {
  it('asks a page that listens, keeps the window when it declines, and ends with 0 after the last window', async () => {
    const app = await RunningApp.start();
    try {
      // The page declines the first close request and accepts the second.
      const asked = await app.session.executeAsync(
        `${CALL}
         const done = arguments[0];
         const bridge = window.__KORVENAST_BRIDGE__;
         const original = bridge.event;
         let requests = 0;
         bridge.event = (name, payload) => {
           if (name !== 'window:close-requested') return original(name, payload);
           requests += 1;
           if (requests === 1) { window.__declined = true; done(requests); }
           else call('plugin:window|destroy');
         };
         call('plugin:event|listen', {event: 'window:close-requested'}).then(() => call('plugin:window|close'));`,
      );
      assert.equal(asked, 1);
      assert.equal(await app.exitCode(500), null, 'the window stays open when the page declines');
      assert.deepEqual(await app.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main'] });

      // The window may be gone before the driver's reply: the close is what is under test.
      await app.session.execute(`${CALL} call('plugin:window|close'); return true;`).catch(() => {});
      assert.equal(await app.exitCode(), 0);
    } finally {
      await app.stop();
    }
  });

  it('opens document windows only with a document label and our own pages', async () => {
    const app = await RunningApp.start();
    try {
      const created = await app.invoke('plugin:webview|create_webview_window', {
        label: 'doc-1234', url: 'index.html', title: 'Korvenast', width: 1200, height: 850, minWidth: 900, minHeight: 600,
      });
      assert.deepEqual(created, { ok: true, value: null });
      const labels = await app.invoke('plugin:window|get_all_windows');
      assert.deepEqual(labels.value.sort(), ['doc-1234', 'main']);
      for (const [args, error] of [
        [{ label: 'other', url: 'index.html' }, 'window labels are "doc-" followed by an id'],
        [{ label: 'doc-1234', url: 'index.html' }, 'a window with the label `doc-1234` already exists'],
        [{ label: 'doc-9', url: 'https://example.com/' }, 'url must be a page of the application'],
      ]) {
        const reply = await app.invoke('plugin:webview|create_webview_window', args);
        assert.equal(reply.error, error);
      }
      assert.deepEqual(await app.invoke('plugin:window|destroy', { label: 'doc-1234' }), { ok: true, value: null });
      assert.deepEqual(await app.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main'] });
    } finally {
      await app.stop();
    }
  });
});

describe('window queries', () => {
  it('report the main window as configured', async () => {
    const app = await RunningApp.start();
    try {
      const ask = async (command, args) => (await app.invoke(`plugin:window|${command}`, args)).value;
      assert.deepEqual(await ask('inner_size'), { width: 1400, height: 900 });
      assert.equal(await ask('scale_factor'), 1);
      assert.equal(await ask('is_visible'), true);
      assert.equal(await ask('is_minimized'), false);
      assert.deepEqual(await app.invoke('plugin:window|set_title', { title: 'Plans — Korvenast' }), { ok: true, value: null });
      assert.equal(await ask('title'), 'Plans — Korvenast');
      assert.equal((await app.invoke('plugin:window|title', { label: 'doc-none' })).error, 'window not found');
    } finally {
      await app.stop();
    }
  });
});

describe('links', () => {
  it('sends Ctrl-clicked and _blank web links to the system and leaves the rest to the page', async () => {
    const app = await RunningApp.start();
    try {
      const prevented = await app.session.execute(`
        const results = {};
        const click = (name, href, init, target) => {
          const a = document.createElement('a');
          a.href = href;
          if (target) a.target = target;
          document.body.appendChild(a);
          const event = new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, ...init });
          // Our own listener stops navigation after the opener has decided.
          const stop = (e) => { results[name] = e.defaultPrevented; e.preventDefault(); };
          window.addEventListener('click', stop);
          a.dispatchEvent(event);
          window.removeEventListener('click', stop);
          a.remove();
        };
        click('ctrlHttps', 'https://example.com/', { ctrlKey: true });
        click('blankMailto', 'mailto:site@example.com', {}, '_blank');
        click('ctrlOtherScheme', 'ftp://example.com/', { ctrlKey: true });
        click('blankWithAlt', 'https://example.com/', { altKey: true }, '_blank');
        click('middleButton', 'https://example.com/', { button: 1, ctrlKey: true });
        click('plain', 'https://example.com/', {});
        return results;`);
      assert.deepEqual(prevented, {
        ctrlHttps: true,
        blankMailto: true,
        ctrlOtherScheme: false,
        blankWithAlt: false,
        middleButton: false,
        plain: false,
      });
    } finally {
      await app.stop();
    }
  });
});
