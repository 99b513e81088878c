import { afterEach, describe, expect, it, vi } from 'vitest';
import { CHUNK_BYTES } from '../native/chunks';
import { fakeIpc } from '../native/fakeIpc';
import { fakeAiHost, textAnswer } from '../testing/aiProvider';
import {
  askAiOnce,
  CUT_OFF_MESSAGE,
  describeAiError,
  NO_KEY_MESSAGE,
  streamAiRequest,
} from './client';
import {
  applyStreamLine,
  emptyStreamResult,
  finishBlocks,
  MAX_TOOL_INPUT_CHARS,
  TOO_MANY_TOOL_CALLS,
  TOOL_INPUT_TOO_LONG,
  type EventOutcome,
} from './stream';

afterEach(() => vi.unstubAllGlobals());

describe('describeAiError', () => {
  const NETWORK =
    "Network error: couldn't reach the AI service — check your connection and send again. (";
  it.each([
    [
      401,
      'x invalid_token y',
      'Your company sign-in has expired or was revoked — sign in again in AI settings.',
    ],
    [401, '{"error":{"message":"bad"}}', 'Invalid API key — check it in AI settings.'],
    [
      503,
      'ANTHROPIC_API_KEY missing',
      "AI isn't configured on the company server yet — ask your admin to set the API key on the gateway.",
    ],
    [503, '{"error":{"message":"down"}}', 'down'],
    [429, '', 'Rate limited by the API — wait a moment and try again.'],
    [529, '{"error":{"message":"Overloaded"}}', 'The API is overloaded — try again shortly.'],
    [0, '', `${NETWORK}no details)`],
    [0, 'x'.repeat(300), `${NETWORK}${'x'.repeat(140)})`],
    [500, '{"error":{"message":"Overloaded"}}', 'Overloaded'],
    [500, '<html>', 'API error 500'],
  ])('status %i with %j', (status, body, sentence) => {
    expect(describeAiError(status, body)).toBe(sentence);
  });
});

describe('assembling a streamed answer', () => {
  it('builds text, thinking with its signature and tool calls from their events', () => {
    const result = emptyStreamResult();
    const lines = [
      {
        type: 'message_start',
        message: { usage: { input_tokens: 7, cache_read_input_tokens: 3 } },
      },
      { type: 'content_block_start', index: 0, content_block: { type: 'thinking', thinking: 'a' } },
      { type: 'content_block_delta', index: 0, delta: { type: 'thinking_delta', thinking: 'b' } },
      {
        type: 'content_block_delta',
        index: 0,
        delta: { type: 'signature_delta', signature: 's1' },
      },
      { type: 'content_block_delta', index: 5, delta: { type: 'text_delta', text: 'lost' } },
      { type: 'content_block_start', index: 1, content_block: {} },
      { type: 'content_block_delta', index: 1, delta: { type: 'text_delta', text: 'Hi' } },
      {
        type: 'content_block_start',
        index: 2,
        content_block: { type: 'tool_use', id: 't1', name: 'goto_page' },
      },
      {
        type: 'content_block_delta',
        index: 2,
        delta: { type: 'input_json_delta', partial_json: '{"page":' },
      },
      {
        type: 'content_block_delta',
        index: 2,
        delta: { type: 'input_json_delta', partial_json: '3}' },
      },
      {
        type: 'content_block_start',
        index: 3,
        content_block: { type: 'tool_use', id: 't2', name: 'x' },
      },
      {
        type: 'content_block_start',
        index: 4,
        content_block: { type: 'tool_use', id: 't3', name: 'y' },
      },
      {
        type: 'content_block_delta',
        index: 4,
        delta: { type: 'input_json_delta', partial_json: '{"pa' },
      },
      { type: 'message_delta', delta: { stop_reason: 'tool_use' }, usage: { output_tokens: 2 } },
      { type: 'message_delta', usage: { output_tokens: 9 } },
    ];
    const outcomes = lines.map((line) => applyStreamLine(result, JSON.stringify(line)));
    expect(applyStreamLine(result, 'not json')).toEqual({ kind: 'continue' });
    finishBlocks(result);

    expect(outcomes.filter((o) => o.kind === 'delta')).toEqual([
      { kind: 'delta', text: '', thinking: 'b' },
      { kind: 'delta', text: 'Hi', thinking: '' },
    ]);
    expect(result.blocks[0]).toMatchObject({ type: 'thinking', thinking: 'ab', signature: 's1' });
    expect(result.blocks[1]).toMatchObject({ type: 'text', text: 'Hi' });
    expect(result.blocks.slice(2).map((block) => block?.input)).toEqual([{ page: 3 }, {}, {}]);
    expect(result.stopReason).toBe('tool_use');
    expect(result.usage).toEqual({ inputTokens: 7, outputTokens: 9, cacheReadTokens: 3 });
  });

  it.each([
    [{ type: 'message_stop' }, { kind: 'finish' }],
    [
      { type: 'error', error: { message: 'Overloaded' } },
      { kind: 'fail', message: 'Overloaded' },
    ],
    [{ type: 'error' }, { kind: 'fail', message: 'Stream error' }],
    [{ type: 'ping' }, { kind: 'continue' }],
  ])('%j ends or continues the request', (line, outcome) => {
    expect(applyStreamLine(emptyStreamResult(), JSON.stringify(line))).toEqual(outcome);
  });
});

describe('a hostile stream', () => {
  const start = (index: unknown, type = 'text', id?: string) => ({
    type: 'content_block_start',
    index,
    content_block: { type, id, name: type === 'tool_use' ? 'goto_page' : undefined },
  });
  const input = (index: number, partial_json: string) => ({
    type: 'content_block_delta',
    index,
    delta: { type: 'input_json_delta', partial_json },
  });
  const far = (shown: string) =>
    `The AI service sent a malformed answer (a content block at position ${shown}; an answer holds at most 1,024) — try sending again.`;
  const calls = (count: number) =>
    Array.from({ length: count }, (_, i) => [
      start(i, 'tool_use', `t${i}`),
      input(i, '{"page":1}'),
    ]).flat();

  it.each<[string, unknown[], EventOutcome | null, (string | undefined)[]]>([
    [
      'a block at index 4294967294',
      [start(4294967294)],
      { kind: 'fail', message: far('4294967294') },
      [],
    ],
    ['a block at index 1024', [start(1024)], { kind: 'fail', message: far('1024') }, []],
    ['a block at index 1.5', [start(1.5)], { kind: 'fail', message: far('1.5') }, []],
    ['a block at index -1', [start(-1)], { kind: 'fail', message: far('-1') }, []],
    ['a block at index "3"', [start('3')], { kind: 'fail', message: far('"3"') }, []],
    [
      'a delta at index 4294967294 with no block',
      [
        {
          type: 'content_block_delta',
          index: 4294967294,
          delta: { type: 'text_delta', text: 'x' },
        },
      ],
      null,
      [],
    ],
    [
      '33 tool calls: the last is refused',
      calls(33),
      null,
      [...Array<undefined>(32).fill(undefined), TOO_MANY_TOOL_CALLS],
    ],
    [
      'a tool input one character over the bound, in two pieces',
      [
        start(0, 'tool_use', 't0'),
        input(0, '{"text":"'),
        input(0, 'x'.repeat(MAX_TOOL_INPUT_CHARS - 9 + 1)),
        input(0, '"}'),
      ],
      null,
      [TOOL_INPUT_TOO_LONG],
    ],
  ])('%s', (_name, events, last, refused) => {
    const result = emptyStreamResult();
    const outcomes = events.map((event) => applyStreamLine(result, JSON.stringify(event)));
    finishBlocks(result);
    if (last) expect(outcomes.at(-1)).toEqual(last);
    else expect(outcomes.every((o) => o.kind === 'continue')).toBe(true);
    expect(result.blocks.length).toBe(refused.length);
    expect(result.blocks.map((block) => block?.refused)).toEqual(refused);
    for (const block of result.blocks) {
      expect(block?.input).toEqual(block?.refused ? {} : { page: 1 });
      if (block?.refused) expect(block.partialJson).toBe('');
    }
  });

  it('keeps an input of exactly the bound', () => {
    const result = emptyStreamResult();
    const json = `{"page":1,"t":"${'x'.repeat(MAX_TOOL_INPUT_CHARS - 17)}"}`;
    expect(json).toHaveLength(MAX_TOOL_INPUT_CHARS);
    for (const event of [start(0, 'tool_use', 't0'), input(0, json)]) {
      applyStreamLine(result, JSON.stringify(event));
    }
    finishBlocks(result);
    expect(result.blocks[0]?.refused).toBeUndefined();
    expect(result.blocks[0]?.input?.page).toBe(1);
  });
});

describe('streamAiRequest', () => {
  it('streams the deltas, resolves once and sends no gateway address', async () => {
    const host = fakeAiHost([[...textAnswer(['Hel', 'lo']), { err: { status: 0, body: 'late' } }]]);
    const pieces: string[] = [];
    const result = await streamAiRequest('r1', { model: 'm' }, (text) => pieces.push(text));
    expect(pieces).toEqual(['Hel', 'lo']);
    expect(result.blocks[0]?.text).toBe('Hello');
    expect(host.messages).toEqual([{ requestId: 'r1', payload: { model: 'm' }, gatewayUrl: null }]);
    // Subscribed to all three before the command, and unsubscribed after.
    expect(host.ipc.commands().slice(0, 4)).toEqual([
      'plugin:event|listen',
      'plugin:event|listen',
      'plugin:event|listen',
      'ai_message',
    ]);
    await vi.waitFor(() =>
      expect(host.ipc.commands().filter((c) => c === 'plugin:event|unlisten')).toHaveLength(3),
    );
  });

  it('sends a request larger than one chunk in ordered pieces that the host reads as one', async () => {
    const host = fakeAiHost([textAnswer(['Read'])]);
    // Two bytes a character: one and a half chunks.
    const payload = { model: 'm', document: 'é'.repeat((CHUNK_BYTES * 3) / 4) };
    const result = await streamAiRequest('big', payload, () => undefined);
    expect(result.blocks[0]?.text).toBe('Read');
    expect(host.messages).toEqual([{ requestId: 'big', payload, gatewayUrl: null }]);
    const sent = host.ipc.calls.filter((call) => call.command.startsWith('ai_'));
    expect(sent.map((call) => call.command)).toEqual([
      'ai_upload_begin',
      'ai_upload_chunk',
      'ai_upload_chunk',
      'ai_message_uploaded',
    ]);
    expect(sent[0]!.args).toEqual({ requestId: 'big' });
    expect(
      sent.slice(1, 3).map((call) => [call.headers.get('x-request'), call.headers.get('x-offset')]),
    ).toEqual([
      ['big', '0'],
      ['big', String(CHUNK_BYTES)],
    ]);
    expect(sent[3]!.args).toEqual({ requestId: 'big' });
  });

  it.each([
    [
      'an error event',
      [{ err: { status: 529, body: '' } }],
      'The API is overloaded — try again shortly.',
    ],
    ['done without message_stop', [{ done: true as const }], CUT_OFF_MESSAGE],
    [
      'a stream cut after text',
      [...textAnswer(['Half']).slice(0, 3), { done: true as const }],
      CUT_OFF_MESSAGE,
    ],
  ])('fails on %s', async (_name, script, failure) => {
    fakeAiHost([script]);
    await expect(streamAiRequest('r2', {}, () => undefined)).rejects.toThrow(failure);
  });

  it('has the host stop fetching an answer it refuses', async () => {
    const host = fakeAiHost([
      [
        { data: { type: 'content_block_start', index: 4294967294, content_block: {} } },
        { stall: true },
      ],
    ]);
    await expect(streamAiRequest('r5', {}, () => undefined)).rejects.toThrow('malformed answer');
    await vi.waitFor(() => expect(host.cancelled).toEqual(['r5']));
  });

  it('turns a missing key into its sentence', async () => {
    fakeIpc((command) => (command === 'ai_message' ? { error: 'no_api_key' } : undefined));
    await expect(streamAiRequest('r3', {}, () => undefined)).rejects.toThrow(NO_KEY_MESSAGE);
  });

  it('settles at once when aborted and lets go of its events', async () => {
    const host = fakeAiHost([[{ stall: true }]]);
    const controller = new AbortController();
    const request = streamAiRequest('r4', {}, () => undefined, controller.signal);
    await vi.waitFor(() => expect(host.messages).toHaveLength(1));
    controller.abort();
    await expect(request).rejects.toMatchObject({ name: 'AiRequestAborted' });
    await vi.waitFor(() =>
      expect(host.ipc.commands().filter((c) => c === 'plugin:event|unlisten')).toHaveLength(3),
    );
  });
});

describe('askAiOnce', () => {
  it.each([
    [textAnswer([' two ', 'parts ']), 'two parts', null],
    [
      textAnswer([], 'max_tokens'),
      null,
      'the model ran out of room before answering (all budget spent reasoning)',
    ],
    [textAnswer([], 'end_turn'), null, 'the model returned no text (stop reason: end_turn)'],
  ])('answers with the text or says why there is none', async (script, answer, failure) => {
    const host = fakeAiHost([script]);
    const asked = askAiOnce([{ type: 'text', text: 'q' }]);
    if (failure) await expect(asked).rejects.toThrow(failure);
    else await expect(asked).resolves.toBe(answer);
    expect(host.messages[0]?.payload).toEqual({
      model: 'claude-sonnet-5',
      max_tokens: 2500,
      stream: true,
      messages: [{ role: 'user', content: [{ type: 'text', text: 'q' }] }],
    });
  });
});
