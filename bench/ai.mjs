// Prints AI assistant figures for the real window under Xvfb, against a loopback stand-in of the provider:
// the time to build the document context of a 100-page drawing set too large to send as a PDF (so every page
// goes as a snapshot) and the size of the request; the time from a streamed event arriving at the page to its
// text painted, over a 2,000-event answer; the frames dropped scrolling a chat of 200 messages; and the longest
// frame while a document of about 22 MiB is sent whole (its base64 made off the page's thread, the request's JSON
// written and handed to the host a chunk at a time).
// Run after an automation build:
//   KORVENAST_BINARY=build/src/korvenast env -u DISPLAY xvfb-run -a -s "-screen 0 1400x900x24" \
//     dbus-run-session -- node bench/ai.mjs
// Needs ImageMagick's convert for the drawings' photo layer.

import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { makeProfile, RunningApp } from '../tests/e2e/lib/app.mjs';
import { startKeyring } from '../tests/e2e/lib/keyring.mjs';
import { userOf } from '../tests/e2e/lib/ui.mjs';
import { SCROLL_FRAMES } from './scrollFrames.mjs';
import { percentile } from './windowMeasures.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const { PDFDocument, rgb, StandardFonts } = require('@cantoo/pdf-lib');

const RUNS = Number(process.env.RUNS ?? 3);
const EVENTS = 2000;
const CHAT_MESSAGES = 200;
const FRAME_MS = 1000 / 60;

// ARCH D sheets with line work and a site photo each, written as separate images so the file passes 23 MiB.
async function drawingSet(pages, photo) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage([2592, 1728]);
    const image = await doc.embedJpg(photo);
    page.drawImage(image, { x: 1500, y: 700, width: 900, height: 675 });
    for (let k = 0; k < 300; k++) {
      const x = (k * 37 + i * 11) % 2400;
      const y = (k * 53 + i * 7) % 1600;
      page.drawLine({ start: { x, y }, end: { x: x + 120, y: y + 40 }, thickness: 1, color: rgb(0, 0, 0) });
    }
    page.drawText(`SHEET A-${String(i).padStart(3, '0')}  FLOOR PLAN LEVEL ${i}`, { x: 2210, y: 120, size: 14, font });
  }
  return doc.save();
}

async function onePage() {
  const doc = await PDFDocument.create();
  doc.addPage([612, 792]);
  return doc.save();
}

// The application-data key of a document's chat: "chat-" and the djb2 hash of its path.
function chatKey(path) {
  let hash = 5381;
  for (let i = 0; i < path.length; i++) hash = (Math.imul(hash, 33) + path.charCodeAt(i)) >>> 0;
  return `chat-${hash.toString(16)}`;
}

function longChat(count) {
  return Array.from({ length: count }, (_, i) =>
    i % 2 === 0
      ? { role: 'user', text: `Question ${i / 2 + 1}: what does page ${i + 1} say about the flashing?` }
      : {
          role: 'assistant',
          text: `## Page ${i}\n\n- Step flashing at the **dormer** (p. ${i})\n- 24 LF of drip edge\n\n| item | qty |\n|---|---|\n| nails | ${i * 10} |\n\nSee \`detail 4/A-${i}\`.`,
          usage: { inputTokens: 1000 + i, outputTokens: 200, cacheReadTokens: 800 },
        },
  );
}

const sse = (event) => `data: ${JSON.stringify(event)}\n\n`;

function startProvider() {
  const provider = { bodies: [] };
  provider.server = createServer((req, res) => {
    let size = 0;
    req.on('data', (chunk) => (size += chunk.length));
    req.on('end', async () => {
      provider.bodies.push(size);
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      res.write(sse({ type: 'message_start', message: { usage: { input_tokens: 1 } } }));
      res.write(sse({ type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } }));
      const streamed = provider.streamNext;
      provider.streamNext = false;
      for (let i = 0; streamed && i < EVENTS; i++) {
        res.write(sse({ type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: 'xy ' } }));
        if (i % 10 === 9) await new Promise((r) => setTimeout(r, 20));
      }
      if (!streamed) res.write(sse({ type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: 'ok' } }));
      res.write(sse({ type: 'message_delta', delta: { stop_reason: 'end_turn' }, usage: { output_tokens: 1 } }));
      res.end(sse({ type: 'message_stop' }));
    });
  });
  return new Promise((resolve) =>
    provider.server.listen(0, '127.0.0.1', () => {
      provider.base = `http://127.0.0.1:${provider.server.address().port}`;
      resolve(provider);
    }),
  );
}

const PANEL = '[aria-label="AI assistant"]';
const answering = `!!document.querySelector('${PANEL} button[title=Stop]')`;
const NEW_CHAT = `document.querySelector('${PANEL} button[title="New chat"]').click()`;

// Tabs take a real press: a scripted click does not reach their pointer handlers.
async function showTab(app, name) {
  const user = await userOf(app);
  const tab = await user.centre(`[role=tab][title$=${JSON.stringify(name)}]`);
  await user.mouse(['mousemove', tab.x - 20, tab.y], ['click', '1']);
  await app.session.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.title.endsWith(${JSON.stringify(name)})
    && !!document.querySelector('${PANEL}') && !${answering}`, 20000);
}

// In the page: "Summarize" pressed, until the request leaves for the host; the body's length in characters.
// In the page: calls sent(size, reply) once the request has left for the host, whole or (a large one) in pieces
// before the command that names them.
const WATCH_REQUEST = `
  const watchRequest = (sent) => {
    const original = window.fetch;
    let size = 0;
    window.fetch = (url, init) => {
      const reply = original(url, init);
      const command = String(url).slice(String(url).lastIndexOf('/') + 1);
      if (command === 'ai_upload_chunk') size += init.body.length;
      if (command === 'ai_message' || command === 'ai_message_uploaded') {
        window.fetch = original;
        sent(command === 'ai_message' ? init.body.length : size, reply);
      }
      return reply;
    };
  };`;

const CONTEXT_RUN = `
  const [panel, done] = arguments;
  ${WATCH_REQUEST}
  const pressed = performance.now();
  watchRequest((size) => done({ ms: performance.now() - pressed, chars: size }));
  [...document.querySelectorAll(panel + ' button')].find((b) => b.textContent === 'Summarize').click();`;

// In the page: every streamed event's arrival, and per frame how many of the answer's pieces are painted.
const STREAM_RUN = `
  const [panel, done] = arguments;
  const bridge = window.__KORVENAST_BRIDGE__;
  const original = bridge.event;
  const arrivals = [];
  const frames = [];
  bridge.event = (name, payload) => {
    if (name.startsWith('ai-data:') && payload.includes('text_delta')) arrivals.push(performance.now());
    return original(name, payload);
  };
  const painted = () => {
    const bubble = [...document.querySelectorAll(panel + ' [data-chat-role=assistant]')].at(-1);
    return bubble ? bubble.textContent.split('x').length - 1 : 0;
  };
  let started = false;
  const watch = (now) => {
    const answering = !!document.querySelector(panel + ' button[title=Stop]');
    if (answering) started = true;
    frames.push([now, answering || started ? painted() : 0]);
    if (started && !answering) {
      bridge.event = original;
      done({ arrivals, frames });
    } else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  [...document.querySelectorAll(panel + ' button')].find((b) => b.textContent === 'Summarize').click();`;


function latencies({ arrivals, frames }) {
  const result = [];
  let f = 0;
  for (let i = 0; i < arrivals.length; i++) {
    while (f < frames.length && (frames[f][0] < arrivals[i] || frames[f][1] < i + 1)) f++;
    if (f === frames.length) break;
    result.push(frames[f][0] - arrivals[i]);
  }
  return result.sort((a, b) => a - b);
}

const mib = (chars) => `${(chars / 1024 / 1024).toFixed(1)} MiB`;

// In the page: "Summarize" pressed until the request has left for the host, with the longest frame meanwhile.
const SEND_RUN = `
  const [panel, done] = arguments;
  let longest = 0;
  let last = performance.now();
  let ticking = true;
  const tick = (now) => { longest = Math.max(longest, now - last); last = now; if (ticking) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  ${WATCH_REQUEST}
  const pressed = performance.now();
  watchRequest((size, reply) => {
    const ms = performance.now() - pressed;
    reply.finally(() => setTimeout(() => { ticking = false; done({ ms, longest, size }); }, 200));
  });
  [...document.querySelectorAll(panel + ' button')].find((b) => b.textContent === 'Summarize').click();`;

const profile = makeProfile();
const large = join(profile.home, 'Large document.pdf');
const drawings = join(profile.home, 'Drawing set.pdf');
const chatDoc = join(profile.home, 'Long chat.pdf');
const photo = join(profile.root, 'photo.jpg');
execFileSync('convert', ['-size', '800x600', 'xc:', '+noise', 'Random', '-quality', '80', photo]);
writeFileSync(drawings, await drawingSet(100, readFileSync(photo)));
// Just under the size sent as a PDF.
writeFileSync(large, await drawingSet(Math.floor((100 * 22 * 1048576) / readFileSync(drawings).length), readFileSync(photo)));
writeFileSync(chatDoc, await onePage());
const appData = join(profile.dataHome, 'com.korvenast.desktop');
mkdirSync(appData, { recursive: true });
writeFileSync(join(appData, `${chatKey(chatDoc)}.json`), JSON.stringify(longChat(CHAT_MESSAGES)));

const keyring = startKeyring(profile);
const provider = await startProvider();
const app = await RunningApp.start({
  profile,
  args: [drawings, chatDoc, large],
  env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, KORVENAST_AI_PROVIDER_BASE: provider.base },
});
try {
  await app.invoke('ai_set_key', { key: 'sk-bench' });
  await app.session.waitFor(`return document.querySelectorAll('[role=tab]').length === 3`, 30000);
  await app.session.waitFor(`return !!document.querySelector('button[aria-label="AI"]')`, 30000);
  await app.session.execute(`document.querySelector('button[aria-label="AI"]').click()`);

  console.log(`Sending a document of ${mib(readFileSync(large).length)} whole:`);
  await showTab(app, 'Large document.pdf');
  for (let run = 1; run <= RUNS; run++) {
    await app.session.waitFor(`return !document.querySelector('${PANEL} textarea').disabled && !${answering}`, 60000);
    const { ms, longest, size } = await app.session.executeAsync(SEND_RUN, PANEL);
    console.log(`  run ${run}: request of ${mib(size)} left after ${(ms / 1000).toFixed(1)} s, longest frame ${longest.toFixed(0)} ms`);
    await app.session.waitFor(`return !${answering}`, 60000);
    await app.session.execute(NEW_CHAT);
  }

  console.log(`Document context of a 100-page drawing set (${mib(readFileSync(drawings).length)}), sent as page snapshots:`);
  await showTab(app, 'Drawing set.pdf');
  for (let run = 1; run <= RUNS; run++) {
    await app.session.waitFor(`return !document.querySelector('${PANEL} textarea').disabled && !${answering}`, 60000);
    const { ms, chars } = await app.session.executeAsync(CONTEXT_RUN, PANEL);
    console.log(`  run ${run}: ${(ms / 1000).toFixed(1)} s to build, request of ${mib(chars)}`);
    await app.session.waitFor(`return !${answering}`, 60000);
    await app.session.execute(NEW_CHAT);
  }

  console.log(`Scrolling a chat of ${CHAT_MESSAGES} messages top to bottom in 3 s:`);
  await showTab(app, 'Long chat.pdf');
  await app.session.waitFor(`return document.querySelectorAll('${PANEL} [data-chat-role]').length === ${CHAT_MESSAGES}`, 20000);
  for (let run = 1; run <= RUNS; run++) {
    const area = `${PANEL} [data-chat-messages]`;
    const { dropped, frames, longest, height } = await app.session.executeAsync(SCROLL_FRAMES, area, 3000, FRAME_MS, 0);
    console.log(`  run ${run}: ${dropped} frames dropped of ${frames + dropped}, longest frame ${longest.toFixed(1)} ms, ${height} px of chat`);
  }
  console.log(`Streaming an answer of ${EVENTS} events (event arrived at the page → its text painted):`);
  for (let run = 1; run <= RUNS; run++) {
    await app.session.execute(NEW_CHAT);
    provider.streamNext = true;
    const sorted = latencies(await app.session.executeAsync(STREAM_RUN, PANEL));
    console.log(
      `  run ${run}: ${sorted.length} events, median ${percentile(sorted, 0.5).toFixed(1)} ms, ` +
        `p95 ${percentile(sorted, 0.95).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`,
    );
  }

} finally {
  await app.stop();
  provider.server.close();
  keyring.stop();
  rmSync(profile.root, { recursive: true, force: true });
}
