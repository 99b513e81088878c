import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  ASSISTANT_PANEL, ending, sse, START, startProvider, startWithAssistant, storeKey, streamEvents, textEvents, toolUseEvents,
} from './lib/aiProvider.mjs';
import { makeProfile } from './lib/app.mjs';
import { startKeyring } from './lib/keyring.mjs';
import { typeInto } from './lib/ui.mjs';

// One letter sheet written by Ghostscript.
function ghostscriptSheet(path) {
  const ps = join(path, '..', 'sheet.ps');
  writeFileSync(ps, '%!PS\n/Helvetica findfont 16 scalefont setfont\n72 700 moveto (Site inspection, sheet one) show showpage\n');
  execFileSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite', '-sPAPERSIZE=letter', `-sOutputFile=${path}`, ps]);
}

// The words the user sent for the answer a request belongs to: tool results carry none.
function askedWords(body) {
  for (const message of [...body.messages].reverse()) {
    if (message.role !== 'user') continue;
    if (typeof message.content === 'string') return message.content;
    const texts = message.content.filter((block) => block.type === 'text');
    if (texts.length > 0) return texts.at(-1).text;
  }
  return '';
}
const afterTools = (body) => body.messages.at(-1).content[0]?.type === 'tool_result';
const stamp = (i) => toolUseEvents(i, `toolu_${i}`, 'apply_stamp', { stamp_text: `S${i}`, page: 1, position: 'tl' });
const FINISHED = [START, ...textEvents(0, 'That is all I could do.'), ...ending('end_turn')];

// A tool call whose input streams in pieces of a megabyte, as a long answer does.
function bulkyCall(index, megabytes) {
  const json = JSON.stringify({ page: 1, text: 'x'.repeat(megabytes * 1024 * 1024), position: 'tl' });
  const events = [{ type: 'content_block_start', index, content_block: { type: 'tool_use', id: `toolu_big_${index}`, name: 'add_text_box' } }];
  for (let at = 0; at < json.length; at += 1024 * 1024) {
    events.push({ type: 'content_block_delta', index, delta: { type: 'input_json_delta', partial_json: json.slice(at, at + 1024 * 1024) } });
  }
  return events;
}

// Each case: what the stand-in streams for the question (and after tool results), and what the user then reads.
const HOSTILE_STREAMS = [
  {
    words: 'A block far out',
    answer: () => [
      START,
      ...textEvents(0, 'Reading the sheet.'),
      { type: 'content_block_start', index: 4294967294, content_block: { type: 'text', text: '' } },
      { type: 'content_block_delta', index: 4294967294, delta: { type: 'text_delta', text: 'lost' } },
      ...ending('end_turn'),
    ],
    error: 'The AI service sent a malformed answer (a content block at position 4294967294; an answer holds at most 1,024) — try sending again.',
    kept: 'Reading the sheet.',
    stamps: 0,
  },
  {
    words: 'A thousand stamps',
    answer: (body) => (afterTools(body) ? FINISHED : [START, ...Array.from({ length: 1000 }, (_, i) => stamp(i)).flat(), ...ending('tool_use')]),
    error: 'Not carried out: the assistant may take at most 32 actions at a time.',
    kept: 'That is all I could do.',
    stamps: 32,
  },
  {
    words: 'Ten megabytes of notes',
    answer: (body) => (afterTools(body) ? FINISHED : [START, ...bulkyCall(0, 3), ...bulkyCall(1, 3), ...bulkyCall(2, 4), ...ending('tool_use')]),
    error: "Not carried out: an action's input may be at most 100,000 characters.",
    kept: 'That is all I could do.',
    stamps: 0,
  },
];

const PANEL = ASSISTANT_PANEL;
const INPUT = `${PANEL} textarea`;
const bubbles = (role) => `[...document.querySelectorAll('${PANEL} [data-chat-role=${role}]')]`;
const lastAnswer = `(${bubbles('assistant')}.at(-1)?.textContent ?? '')`;
const errorBox = `(document.querySelector('${PANEL} [role=alert]')?.textContent ?? '')`;
const answering = `!!document.querySelector('${PANEL} button[title=Stop]')`;
const markupsOnFirst = `Number(document.querySelector('.pdf-page[data-page-number="1"] svg.page-markups')?.dataset.markupCount ?? 0)`;

describe('the assistant holding the model\'s answers to their bounds, in the real window', () => {
  const profile = makeProfile();
  const file = join(profile.home, 'Inspection.pdf');
  let keyring;
  let provider;
  let app;
  let user;
  const answers = new Map();

  // Asks, then waits for the answer's end and gives the requests it made and what the panel shows.
  const ask = async (words) => {
    const before = provider.requests.length;
    await user.waitFor(`return !document.querySelector('${INPUT}').disabled && !${answering}`);
    await typeInto(user, INPUT, words);
    await user.mouse(['key', 'Return']);
    await user.waitFor(`return document.querySelector('${INPUT}').value === '' && !${answering} && ${errorBox} !== ''`, 60000);
    const shown = await user.state(`return { error: ${errorBox}, answer: ${lastAnswer}, markups: ${markupsOnFirst} }`);
    return { requests: provider.requests.slice(before), ...shown };
  };

  before(async () => {
    ghostscriptSheet(file);
    keyring = startKeyring(profile);
    storeKey(keyring, 'sk-ant-e2e-answers');
    provider = await startProvider(({ body }, res) => {
      const respond = answers.get(askedWords(body));
      if (respond) respond(body, res);
      else streamEvents(res, FINISHED);
    });
    ({ app, user } = await startWithAssistant({ profile, file, keyring, provider }));
  });
  after(async () => {
    await app?.stop();
    provider?.server.close();
    keyring?.stop();
  });

  it('refuses what goes over the bounds and says why, to the model and to the user', async () => {
    for (const { words, answer, error, kept, stamps } of HOSTILE_STREAMS) {
      answers.set(words, (body, res) => streamEvents(res, answer(body)));
      const markupsBefore = await user.state(`return ${markupsOnFirst}`);
      const shown = await ask(words);
      assert.equal(shown.error, error, words);
      assert.ok(shown.answer.includes(kept), `${words}: ${shown.answer}`);
      assert.equal(shown.markups - markupsBefore, stamps, words);
      const results = shown.requests[1]?.body.messages.at(-1).content ?? [];
      // Every refused call is answered to the model with the reason; what it sent is not echoed back.
      const refused = results.filter((result) => result.is_error);
      assert.ok(refused.every((result) => result.content === error), words);
      assert.equal(results.length - refused.length, stamps, words);
      if (results.length > 0) assert.ok(JSON.stringify(shown.requests[1].body).length < 1024 * 1024, words);
    }
    await user.shot('ai-answers-refused');
  });

  it('says so when an answer reaches the limit of requests', async () => {
    let calls = 0;
    answers.set('Keep stamping', (_body, res) => streamEvents(res, [START, ...stamp(calls++), ...ending('tool_use')]));
    const shown = await ask('Keep stamping');
    assert.equal(shown.requests.length, 24);
    assert.equal(shown.error,
      'The assistant stopped at its limit of 24 requests for one answer before it had finished — send a message to let it go on.');
    const rows = await user.state(`return ${bubbles('assistant')}.at(-1).textContent.split('✔').length - 1`);
    assert.equal(rows, 24);
  });

  it('says so when the stream is cut before its end, and keeps what came', async () => {
    answers.set('Cut me off', (_body, res) => {
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      res.end([START, ...textEvents(0, 'Half an ans')].map(sse).join(''));
    });
    const shown = await ask('Cut me off');
    assert.equal(shown.error, 'The answer was cut off before it ended — send it again.');
    assert.match(shown.answer, /^Half an ans\b/);
  });
});
