import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';

import { RunningApp, makeProfile } from './lib/app.mjs';
import { startKeyring } from './lib/keyring.mjs';

// A loopback AI gateway: signs in, and streams an answer (or, when the payload asks, one line and then nothing).
function startGateway() {
  const gateway = { requests: [], closed: [] };
  gateway.server = createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      gateway.requests.push({ method: req.method, url: req.url, headers: req.headers, body });
      if (req.url === '/api/vexlit/auth/device-token') {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ success: true, token: 'tok-e2e', user: { name: 'Dana' } }));
      } else if (req.url === '/api/vexlit/ai/messages' && req.headers.authorization === 'Bearer tok-e2e') {
        res.writeHead(200, { 'content-type': 'text/event-stream' });
        res.on('close', () => gateway.closed.push(JSON.parse(body).tag));
        if (JSON.parse(body).stall) {
          res.write('data: {"type":"ping"}\n');
          return;
        }
        res.write('event: message_start\ndata: {"type":"message_start"}\n\n');
        setTimeout(() => {
          res.end(
            'data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"H\u00e4llo"}}\r\n\r\n' +
              'data: {"type":"message_stop"}\n\n',
          );
        }, 20);
      } else {
        res.writeHead(401, { 'content-type': 'application/json' });
        res.end('{"type":"error","error":{"type":"authentication_error","message":"invalid token"}}');
      }
    });
  });
  return new Promise((resolve) =>
    gateway.server.listen(0, '127.0.0.1', () => {
      gateway.url = `http://127.0.0.1:${gateway.server.address().port}`;
      resolve(gateway);
    }),
  );
}

// Starts ai_message in the page and collects the request's events until it ends, or for `settleMs` after the
// first event when `cancelAfterFirst` is set (the page then calls ai_cancel).
function streamInPage(app, args, { cancelAfterFirst = false, settleMs = 600 } = {}) {
  return app.session.executeAsync(
    `const [args, cancelAfterFirst, settleMs, done] = arguments;
     const id = args.requestId;
     const bridge = window.__KORVENAST_BRIDGE__;
     const original = bridge.event;
     const seen = [];
     let cancelled = false;
     const call = (name, a) => fetch('ipc://localhost/' + name, {
       method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(a)}).then((r) => r.json());
     const finish = () => { bridge.event = original; done(seen); };
     bridge.event = (name, payload) => {
       if (!name.endsWith(':' + id)) return original(name, payload);
       seen.push([name, payload]);
       if (cancelAfterFirst && !cancelled) {
         cancelled = true;
         call('ai_cancel', {requestId: id}).then((reply) => { seen.push(['cancel-replied', reply]); setTimeout(finish, settleMs); });
       } else if (!cancelAfterFirst && (name.startsWith('ai-done:') || name.startsWith('ai-err:'))) {
         finish();
       }
     };
     call('plugin:event|listen', {event: 'ai-data:' + id})
       .then(() => call('ai_message', args))
       .then((reply) => seen.push(['ai_message-replied', reply]));`,
    args,
    cancelAfterFirst,
    settleMs,
  );
}

describe('the AI assistant through the window', () => {
  let app;
  let keyring;
  let gateway;
  before(async () => {
    const profile = makeProfile();
    keyring = startKeyring(profile);
    gateway = await startGateway();
    app = await RunningApp.start({ profile, env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } });
  });
  after(async () => {
    await app?.stop();
    gateway?.server.close();
    keyring?.stop();
  });

  it('stores, reports and removes the key in the keyring', async () => {
    assert.deepEqual(await app.invoke('ai_key_status'), { ok: true, value: false });
    assert.deepEqual(await app.invoke('ai_set_key', { key: '   ' }), { ok: false, status: 400, error: 'Key is empty' });
    assert.deepEqual(await app.invoke('ai_set_key', { key: ' sk-e2e\n' }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('ai_key_status'), { ok: true, value: true });
    assert.deepEqual(await app.invoke('ai_delete_key'), { ok: true, value: null });
    assert.deepEqual(await app.invoke('ai_key_status'), { ok: true, value: false });
    assert.deepEqual(await app.invoke('ai_delete_key'), {
      ok: false,
      status: 400,
      error: 'No matching entry found in secure storage',
    });
  });

  it('streams an answer to the page as its events', async () => {
    const login = await app.invoke('gateway_login', {
      url: gateway.url + '/',
      username: 'dana',
      password: 'pw',
      deviceName: 'e2e',
    });
    assert.deepEqual(login, { ok: true, value: { canonicalUrl: gateway.url, user: { name: 'Dana' } } });

    const events = await streamInPage(app, {
      requestId: 'e2e-1',
      payload: { tag: 'one', stream: true },
      gatewayUrl: gateway.url,
    });
    assert.deepEqual(
      events.filter(([name]) => name !== 'ai_message-replied'),
      [
        ['ai-data:e2e-1', '{"type":"message_start"}'],
        ['ai-data:e2e-1', '{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"H\u00e4llo"}}'],
        ['ai-data:e2e-1', '{"type":"message_stop"}'],
        ['ai-done:e2e-1', null],
      ],
    );
    const sent = gateway.requests.find((r) => r.url === '/api/vexlit/ai/messages');
    assert.equal(sent.body, '{"stream":true,"tag":"one"}');
    assert.equal(sent.headers['anthropic-version'], '2023-06-01');
  });

  it('cancels a stalled answer: the connection closes and no event follows', async () => {
    const events = await streamInPage(
      app,
      { requestId: 'e2e-2', payload: { tag: 'stalled', stall: true }, gatewayUrl: gateway.url },
      { cancelAfterFirst: true },
    );
    assert.deepEqual(
      events.filter(([name]) => name !== 'ai_message-replied'),
      [
        ['ai-data:e2e-2', '{"type":"ping"}'],
        ['cancel-replied', null],
      ],
    );
    assert.ok(gateway.closed.includes('stalled'), 'the stalled connection stays open');
  });
});
