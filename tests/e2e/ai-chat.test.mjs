import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  ASSISTANT_PANEL, ending, sse, START, startProvider, startWithAssistant, textEvents, toolUseEvents,
} from './lib/aiProvider.mjs';
import { makeProfile } from './lib/app.mjs';
import { startKeyring } from './lib/keyring.mjs';
import { PDFDocument, StandardFonts } from './lib/pdflib.mjs';
import { choose, pause, typeInto } from './lib/ui.mjs';

const KEY = 'sk-ant-e2e-chat-key';

// Answers by the words it was asked.
function chatProvider() {
  return startProvider(async ({ body, words }, res, provider) => {
    const stream = async (events, gapMs = 0) => {
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      for (const event of events) {
        res.write(sse(event));
        if (gapMs) await pause(gapMs);
      }
      res.end();
    };
    const lastRole = body.messages.at(-1).content[0]?.type;
    if (words.startsWith('Rotate') && lastRole !== 'tool_result') {
      await stream([
        START,
        ...textEvents(0, 'Rotating now.'),
        ...toolUseEvents(1, 'toolu_1', 'rotate_pages', { pages: [1], degrees: 90 }),
        ...ending('tool_use'),
      ]);
    } else if (lastRole === 'tool_result') {
      await stream([START, ...textEvents(0, 'Page 1 is turned.'), ...ending('end_turn')]);
    } else if (words === 'Keep talking') {
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      res.on('close', () => provider.closed.push(words));
      res.write(sse(START) + textEvents(0, 'Partial answer').map(sse).join(''));
    } else if (words === 'Overloaded?') {
      res.writeHead(529, { 'content-type': 'application/json' });
      res.end('{"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}}');
    } else if (words === 'Bad key?') {
      res.writeHead(401, { 'content-type': 'application/json' });
      res.end('{"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}}');
    } else if (words === 'Offline?') {
      res.socket.destroy();
    } else {
      // Streamed in many small pieces with pauses, so the panel shows it growing.
      const answer =
        `Sheet 1 holds the **general notes** (p. 1). ![tracker](http://127.0.0.1:${provider.port}/leak.png) ` +
        '[run me](javascript:alert(1)) and [the spec](https://example.com/spec).';
      const pieces = answer.match(/.{1,6}/gs);
      const delta = (text) => ({ type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text } });
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      res.write(sse(START) + sse({ type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } }));
      for (const [i, text] of pieces.entries()) {
        // A test that asked to see the answer half way holds the rest until it has.
        if (i === Math.floor(pieces.length / 2) && provider.halfWay) await provider.halfWay.passed;
        res.write(sse(delta(text)));
        await pause(40);
      }
      res.end(ending('end_turn').map(sse).join(''));
    }
  });
}

// A page of long lines of text, so a selection of it runs past 2,000 characters.
async function makeLongTextPdf() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([612, 792]);
  for (let line = 0; line < 45; line++) {
    page.drawText(`Line ${String(line).padStart(2, '0')} of the scope of work for the roof and gutters`, {
      x: 40, y: 760 - line * 16, size: 10, font,
    });
  }
  return doc.save();
}

// Two sheets carrying a 24 MiB survey file that does not compress: too large to send as a PDF.
async function makeHeavyPdf(attachedBytes = 24 * 1024 * 1024) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const sheet of [1, 2]) doc.addPage([792, 612]).drawText(`Survey sheet ${sheet}`, { x: 40, y: 560, size: 18, font });
  await doc.attach(randomBytes(attachedBytes), 'survey.bin', { mimeType: 'application/octet-stream' });
  return doc.save();
}

// The files under `dir` that hold `text` (grep exits 1 when none does).
function filesHolding(text, dir) {
  try {
    return execFileSync('grep', ['-rlF', '--', text, dir], { encoding: 'utf8' });
  } catch (error) {
    if (error.status === 1) return '';
    throw error;
  }
}

const PANEL = ASSISTANT_PANEL;
const buttonNamed = (label) =>
  `[...document.querySelectorAll('${PANEL} button')].find((b) => b.textContent === ${JSON.stringify(label)})`;
const INPUT = `${PANEL} textarea`;
const bubbles = (role) => `[...document.querySelectorAll('${PANEL} [data-chat-role=${role}]')]`;
const lastAnswer = `(${bubbles('assistant')}.at(-1)?.textContent ?? '')`;
const errorBox = `(document.querySelector('${PANEL} [role=alert]')?.textContent ?? '')`;
const answering = `!!document.querySelector('${PANEL} button[title=Stop]')`;

describe('the AI chat panel against a stand-in of the provider', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Scope.pdf');
  let keyring;
  let provider;
  let app;
  let user;

  const start = async () => {
    ({ app, user } = await startWithAssistant({ profile, file, keyring, provider }));
  };
  const ask = async (words) => {
    await user.waitFor(`return !document.querySelector('${INPUT}').disabled && !${answering}`);
    await typeInto(user, INPUT, words);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return document.querySelector('${INPUT}').value === ''`);
  };

  before(async () => {
    writeFileSync(file, await makeLongTextPdf());
    keyring = startKeyring(profile);
    provider = await chatProvider();
    provider.closed = [];
    await start();
  });
  after(async () => {
    await app?.stop();
    provider?.server.close();
    keyring?.stop();
  });

  it('takes a key in the settings dialog into the keyring and enables the panel at once', async () => {
    await user.waitFor(`return document.querySelector('${PANEL}').textContent.includes('Add your Anthropic API key to use AI features.')
                        && document.querySelector('${INPUT}').disabled`);
    await user.state(`${buttonNamed('Open AI settings')}.click()`);
    await user.waitFor(`return document.querySelector('[role=dialog] h2')?.textContent === 'AI settings'`);
    await typeInto(user, '#ai-key-field', ` ${KEY} `);
    await user.state(`[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Save').click()`);
    await user.waitFor(`return document.querySelector('[role=status]')?.textContent === 'API key saved to the system keyring'
                        && document.querySelector('#ai-key-field').value === ''
                        && document.querySelector('[role=dialog]').textContent.includes('saved')`);
    assert.deepEqual(await app.invoke('ai_key_status'), { ok: true, value: true });
    await user.click('[role=dialog] button[title=Close]');
    await user.waitFor(`return !document.querySelector('${INPUT}').disabled`);
    // Kept only in the keyring: no file of the profile holds it.
    assert.equal(filesHolding(KEY, profile.root), '');
  });

  it('streams the answer in as it arrives, with the document attached and nothing remote live', async () => {
    let pass;
    provider.halfWay = { passed: new Promise((resolve) => (pass = resolve)) };
    await ask('What is on sheet 1?');
    await user.waitFor(`return ${answering} && ${lastAnswer}.startsWith('Sheet') && !${lastAnswer}.includes('spec')`, 10000);
    await user.shot('ai-chat-streaming');
    pass();
    provider.halfWay = null;
    await user.waitFor(`return !${answering} && ${lastAnswer}.includes('the spec')`, 20000);

    const { body, headers, url } = provider.requests.at(-1);
    assert.equal(url, '/v1/messages');
    assert.equal(headers['x-api-key'], KEY);
    assert.equal(body.model, 'claude-sonnet-5');
    assert.equal(body.tools.length, 17);
    assert.deepEqual(body.system[0].cache_control, { type: 'ephemeral' });
    const [documentBlock, words] = body.messages[0].content;
    assert.equal(documentBlock.type, 'document');
    assert.equal(documentBlock.source.media_type, 'application/pdf');
    assert.ok(Buffer.from(documentBlock.source.data, 'base64').subarray(0, 5).equals(Buffer.from('%PDF-')));
    assert.deepEqual(documentBlock.cache_control, { type: 'ephemeral' });
    assert.deepEqual(words, { type: 'text', text: 'What is on sheet 1?' });

    const rendered = await user.state(`const answer = ${bubbles('assistant')}.at(-1);
      return { images: answer.querySelectorAll('img').length, hrefs: [...answer.querySelectorAll('a')].map((a) => a.getAttribute('href')),
               bold: answer.querySelector('strong')?.textContent,
               usage: document.querySelector('${PANEL} [data-ai-usage]')?.textContent };`);
    // Digit grouping follows the window's locale.
    assert.match(rendered.usage, /^1,?234 in · 42 out · 900 cached$/);
    delete rendered.usage;
    assert.deepEqual(rendered, { images: 0, hrefs: [null, 'https://example.com/spec'], bold: 'general notes' });
    assert.ok(!provider.requests.some((r) => r.url === '/leak.png'), 'the image address was fetched');
  });

  it('carries out a tool call on the document and continues the answer', async () => {
    await ask('Rotate page 1 please');
    await user.waitFor(`return !${answering} && ${lastAnswer}.includes('is turned')`, 20000);
    // The text before the tool call and the text after it are paragraphs of their own, never run together.
    const paragraphs = await user.state(`return [...${bubbles('assistant')}.at(-1).querySelectorAll('p')].map((p) => p.textContent)`);
    assert.deepEqual(paragraphs.slice(0, 2), ['Rotating now.', 'Page 1 is turned.']);
    const [first, second] = provider.requests.slice(-2);
    assert.equal(first.words, 'Rotate page 1 please');
    const [assistantTurn, results] = second.body.messages.slice(-2);
    assert.equal(assistantTurn.content[1].type, 'tool_use');
    assert.deepEqual(results.content[0], { type: 'tool_result', tool_use_id: 'toolu_1', content: 'Rotated page 1 (90°)' });
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]').style;
                        return parseFloat(s.width) > parseFloat(s.height)`);
    // Undone like the user's own rotation, which leaves the document unchanged again.
    const page = await user.centre('.pdf-page[data-page-number="1"]');
    await user.mouse(['mousemove', page.x, page.y], ['click', '1'], ['key', 'ctrl+z']);
    await user.waitFor(`const s = document.querySelector('.pdf-page[data-page-number="1"]').style;
                        return parseFloat(s.width) < parseFloat(s.height)
                          && !document.querySelector('[role=tab][aria-selected=true] [title="Unsaved changes"]')`);
  });

  it('stops an answer and keeps what was written', async () => {
    await ask('Keep talking');
    await user.waitFor(`return ${answering} && ${lastAnswer}.includes('Partial answer')`, 10000);
    await user.click(`${PANEL} button[title=Stop]`);
    await user.waitFor(`return !${answering} && ${bubbles('assistant')}.at(-1).querySelector('em')?.textContent === '(stopped)'`);
    for (let i = 0; i < 50 && !provider.closed.includes('Keep talking'); i++) await pause(100);
    assert.ok(provider.closed.includes('Keep talking'), 'the stopped request is still open');
  });

  it('shows the overloaded and invalid-key sentences, then answers when sent again', async () => {
    for (const [words, sentence] of [
      ['Overloaded?', 'The API is overloaded — try again shortly.'],
      ['Bad key?', 'Invalid API key — check it in AI settings.'],
    ]) {
      await ask(words);
      await user.waitFor(`return !${answering} && ${errorBox} === ${JSON.stringify(sentence)}`, 10000);
    }
    await ask('Sheet one again?');
    await user.waitFor(`return !${answering} && ${errorBox} === '' && ${lastAnswer}.includes('the spec')`, 20000);
  });

  it('retries a network failure once and then shows it', async () => {
    const before = provider.requests.length;
    await ask('Offline?');
    await user.waitFor(`return !${answering} && ${errorBox}.startsWith("Network error: couldn't reach the AI service")`, 15000);
    assert.equal(provider.requests.length - before, 2);
  });

  it('explains a long selection by its first 2,000 characters', async () => {
    const selected = await user.state(`const layer = document.querySelector('.pdf-page .textLayer');
      getSelection().selectAllChildren(layer); return getSelection().toString().trim();`);
    assert.ok(selected.length > 2000);
    await user.state(`${buttonNamed('Explain selection')}.click()`);
    await user.waitFor(`return !${answering} && ${bubbles('user')}.length === 8`, 20000);
    const asked = provider.requests.at(-1).words;
    assert.equal(asked, `Explain this passage from the document in plain language:\n\n"${selected.slice(0, 2000)}"`);
  });

  it('keeps the chat of the document across a restart', async () => {
    const before = await user.state(`return ${bubbles('user')}.map((b) => b.textContent)`);
    await app.stop({ keepProfile: true });
    await start();
    await user.waitFor(`return ${bubbles('user')}.length === ${before.length}`, 10000);
    assert.deepEqual(await user.state(`return ${bubbles('user')}.map((b) => b.textContent)`), before);
    await user.shot('ai-chat-restored');
  });

  it('sends a document larger than one piece of the channel whole, byte for byte', async () => {
    const large = join(profile.home, 'Specification.pdf');
    // Its base64 request is several of the pieces the page hands the host.
    writeFileSync(large, await makeHeavyPdf(5 * 1024 * 1024));
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', large);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('Specification.pdf')
                        && !!document.querySelector('.pdf-page .textLayer span')`, 30000);
    await ask('Summarize the specification');
    await user.waitFor(`return !${answering} && ${bubbles('assistant')}.length === 1`, 60000);
    const [documentBlock, words] = provider.requests.at(-1).body.messages[0].content;
    assert.equal(documentBlock.source.media_type, 'application/pdf');
    assert.ok(Buffer.from(documentBlock.source.data, 'base64').equals(readFileSync(large)), 'the file as it is');
    assert.deepEqual(words, { type: 'text', text: 'Summarize the specification' });
  });

  it('sends a file too large for a PDF block as one snapshot per page', async () => {
    const heavy = join(profile.home, 'Survey.pdf');
    writeFileSync(heavy, await makeHeavyPdf());
    await user.click('button[title="Open PDF (Ctrl+O)"]');
    await choose('Open PDF', heavy);
    await user.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('Survey.pdf')
                        && !!document.querySelector('.pdf-page .textLayer span')`, 30000);
    await ask('Summarize the survey');
    await user.waitFor(`return !${answering} && ${bubbles('assistant')}.length === 1`, 60000);
    const content = provider.requests.at(-1).body.messages[0].content;
    assert.deepEqual(content.map((block) => block.type === 'text' ? block.text : block.source.media_type),
      ['Page 1:', 'image/jpeg', 'Page 2:', 'image/jpeg', 'Summarize the survey']);
    for (const image of [content[1], content[3]]) {
      assert.ok(Buffer.from(image.source.data, 'base64').subarray(0, 2).equals(Buffer.from([0xff, 0xd8])), 'a JPEG');
    }
    assert.deepEqual(content[3].cache_control, { type: 'ephemeral' });
    assert.equal(content[1].cache_control, undefined);
  });
});
