// A loopback stand-in of the AI provider's streamed Messages endpoint, and the events it streams.

import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';

import { RunningApp } from './app.mjs';
import { userOf } from './ui.mjs';

export const ASSISTANT_PANEL = '[aria-label="AI assistant"]';

export const sse = (event) => `event: ${event.type}\ndata: ${JSON.stringify(event)}\n\n`;
export const START = { type: 'message_start', message: { usage: { input_tokens: 1234, cache_read_input_tokens: 900 } } };
export const textEvents = (index, text) => [
  { type: 'content_block_start', index, content_block: { type: 'text', text: '' } },
  { type: 'content_block_delta', index, delta: { type: 'text_delta', text } },
];
export const toolUseEvents = (index, id, name, input) => [
  { type: 'content_block_start', index, content_block: { type: 'tool_use', id, name } },
  { type: 'content_block_delta', index, delta: { type: 'input_json_delta', partial_json: JSON.stringify(input) } },
];
export const ending = (stop_reason) => [
  { type: 'message_delta', delta: { stop_reason }, usage: { output_tokens: 42 } },
  { type: 'message_stop' },
];

// The newest user words of a request: a plain string, or the last text block of a content list.
export function lastUserText(body) {
  const last = body.messages.at(-1);
  if (typeof last.content === 'string') return last.content;
  const texts = last.content.filter((block) => block.type === 'text');
  return texts.at(-1)?.text ?? '';
}

// Serves each request with `respond(request, res, provider)`; every request is kept in `provider.requests`.
export function startProvider(respond) {
  const provider = { requests: [] };
  provider.server = createServer((req, res) => {
    let raw = '';
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', () => {
      const body = JSON.parse(raw);
      const request = { url: req.url, headers: req.headers, body, words: lastUserText(body) };
      provider.requests.push(request);
      respond(request, res, provider);
    });
  });
  return new Promise((resolve) =>
    provider.server.listen(0, '127.0.0.1', () => {
      provider.port = provider.server.address().port;
      provider.base = `http://127.0.0.1:${provider.port}`;
      resolve(provider);
    }),
  );
}

// Writes the events as one streamed answer.
export function streamEvents(res, events) {
  res.writeHead(200, { 'content-type': 'text/event-stream' });
  res.end(events.map(sse).join(''));
}

// Puts the key into the test keyring, as the settings dialog would.
export function storeKey(keyring, key) {
  const stored = spawnSync('secret-tool', ['store', '--label=Korvenast', 'service', 'Korvenast', 'account', 'anthropic_api_key'], {
    input: key,
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: keyring.address },
    timeout: 20000,
  });
  if (stored.status !== 0) throw new Error(`could not store the key in the test keyring: ${stored.error ?? stored.stderr}`);
}

// Starts the app on the file, speaking to the stand-in through the test keyring, and opens the assistant's panel.
export async function startWithAssistant({ profile, file, keyring, provider }) {
  const app = await RunningApp.start({
    profile,
    args: [file],
    env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, KORVENAST_AI_PROVIDER_BASE: provider.base },
  });
  const user = await userOf(app);
  await user.waitFor(`return !!document.querySelector('.pdf-page .textLayer span')`, 20000);
  await user.click('button[aria-label="AI"]');
  await user.waitFor(`return !!document.querySelector('${ASSISTANT_PANEL}')`);
  return { app, user };
}
