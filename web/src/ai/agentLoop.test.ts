import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAiStore } from '../stores/aiStore';
import { useAppStore } from '../stores/appStore';
import { fakeAiHost, textAnswer, toolCall, type ScriptedEvent } from '../testing/aiProvider';
import {
  EMPTY_RESPONSE,
  OUT_OF_ROOM,
  REQUEST_LIMIT_REACHED,
  sendChatMessage,
  stopChat,
} from './agentLoop';
import { CUT_OFF_MESSAGE } from './client';
import { MAX_TOOL_INPUT_CHARS, TOO_MANY_TOOL_CALLS, TOOL_INPUT_TOO_LONG } from './stream';
import { forgetTabChat } from './runningAnswers';
import { chatFromRecord, chatKey, saveChat } from './chatHistory';
import { AI_TOOLS } from './tools';

// The document as it stands at each send: tests change `version` to see the context rebuilt.
const doc = { version: 1, refusal: null as string | null };
vi.mock('./documentContext', () => ({
  buildDocumentContent: (_tabId: string, text: string) =>
    doc.refusal
      ? Promise.reject(new Error(doc.refusal))
      : Promise.resolve([
          { type: 'text', text: `<doc v${doc.version}>`, cache_control: { type: 'ephemeral' } },
          { type: 'text', text },
        ]),
}));

const TAB = 'tab-1';
const PATH = '/jobs/a.pdf';
const NETWORK_DOWN: ScriptedEvent[] = [{ err: { status: 0, body: 'error sending request' } }];

function host(scripts: ScriptedEvent[][]) {
  const saved: Record<string, unknown> = {};
  const fake = fakeAiHost(scripts, (command, args) => {
    if (command === 'save_app_data') {
      const { key, json } = args as { key: string; json: string };
      saved[key] = JSON.parse(json);
    }
    return undefined;
  });
  return { ...fake, saved, bodies: () => fake.messages.map((m) => m.payload) };
}

const chat = () => useAiStore.getState().chats[TAB] ?? [];
const error = () => useAiStore.getState().error[TAB] ?? null;

beforeEach(() => {
  useAiStore.setState(useAiStore.getInitialState(), true);
  useAppStore.setState(useAppStore.getInitialState(), true);
  useAppStore.getState().addTab({ id: TAB, path: PATH, name: 'a.pdf', loading: false });
  doc.version = 1;
  doc.refusal = null;
  // Frames as the web view has them, one task apart.
  vi.stubGlobal('requestAnimationFrame', (paint: () => void) => setTimeout(paint, 0));
  vi.stubGlobal('cancelAnimationFrame', (frame: ReturnType<typeof setTimeout>) =>
    clearTimeout(frame),
  );
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('sendChatMessage', () => {
  it('writes the pieces that arrive between two frames to the bubble at once', async () => {
    const pieces = Array.from({ length: 200 }, (_, i) => `w${i} `);
    const fake = host([[...textAnswer(pieces).slice(0, -2), { stall: true }]]);
    const written: string[] = [];
    const unsubscribe = useAiStore.subscribe((state) => {
      const text = state.streaming[TAB]?.text;
      if (text && text !== written.at(-1)) written.push(text);
    });
    const sent = sendChatMessage(TAB, 'q');
    await vi.waitFor(() => expect(written.at(-1)).toBe(pieces.join('')));
    unsubscribe();
    expect(written.length).toBeLessThan(pieces.length / 10);
    await vi.waitFor(() => expect(fake.messages).toHaveLength(1));
    stopChat(TAB);
    await sent;
  });

  it('sends the model, tools, cached system prompt and the document on the first message', async () => {
    const fake = host([textAnswer(['Total is ', '$4,200 (p. 2).'])]);
    await sendChatMessage(TAB, 'What is the total?');
    const body = fake.bodies()[0]!;
    expect(Object.keys(body)).toEqual([
      'model',
      'max_tokens',
      'stream',
      'system',
      'tools',
      'thinking',
      'messages',
    ]);
    expect(body).toMatchObject({
      model: 'claude-sonnet-5',
      max_tokens: 16384,
      stream: true,
      system: [{ type: 'text', cache_control: { type: 'ephemeral' } }],
      tools: AI_TOOLS,
      thinking: { type: 'adaptive', display: 'summarized' },
    });
    expect(body.messages).toEqual([
      {
        role: 'user',
        content: [
          { type: 'text', text: '<doc v1>', cache_control: { type: 'ephemeral' } },
          { type: 'text', text: 'What is the total?' },
        ],
      },
    ]);
    expect(chat()).toEqual([
      { role: 'user', text: 'What is the total?' },
      {
        role: 'assistant',
        text: 'Total is $4,200 (p. 2).',
        usage: { inputTokens: 10, outputTokens: 5, cacheReadTokens: 4 },
      },
    ]);
    expect(fake.saved[chatKey(PATH)]).toEqual(chat());
    expect(useAiStore.getState().streaming[TAB]).toBeNull();
  });

  it('leaves thinking out for other models', async () => {
    const fake = host([textAnswer(['ok'])]);
    useAiStore.setState((s) => ({ settings: { ...s.settings, model: 'claude-haiku-4-5' } }));
    await sendChatMessage(TAB, 'q');
    expect(fake.bodies()[0]).not.toHaveProperty('thinking');
  });

  it('rebuilds the document on the earliest question and sends the rest as plain text', async () => {
    const fake = host([textAnswer(['A3'])]);
    useAiStore.getState().setChat(TAB, [
      { role: 'assistant', text: 'greeting before any question' },
      { role: 'user', text: 'Q1' },
      {
        role: 'assistant',
        text: '(actions applied)',
        actions: [{ text: 'Rotated page 1', undoable: true }],
        usage: { inputTokens: 1, outputTokens: 1, cacheReadTokens: 0 },
      },
      { role: 'user', text: 'Q2' },
      { role: 'assistant', text: 'A2', thinking: 'hidden' },
    ]);
    doc.version = 7;
    await sendChatMessage(TAB, 'Q3');
    expect(fake.bodies()[0]!.messages).toEqual([
      {
        role: 'user',
        content: [
          { type: 'text', text: '<doc v7>', cache_control: { type: 'ephemeral' } },
          { type: 'text', text: 'Q1' },
        ],
      },
      { role: 'assistant', content: '(actions applied)' },
      { role: 'user', content: 'Q2' },
      { role: 'assistant', content: 'A2' },
      { role: 'user', content: 'Q3' },
    ]);
  });

  it('answers a tool call through the executor and goes on, the text of each request a paragraph of its own', async () => {
    const fake = host([
      toolCall('tu1', 'rotate_pages', { pages: [1], degrees: 90 }, 'Let me check.'),
      textAnswer(['Done.']),
    ]);
    await sendChatMessage(TAB, 'Rotate page 1');
    const second = fake.bodies()[1]!.messages as { role: string; content: unknown }[];
    expect(second.slice(1)).toEqual([
      {
        role: 'assistant',
        content: [
          { type: 'text', text: 'Let me check.' },
          { type: 'tool_use', id: 'tu1', name: 'rotate_pages', input: { pages: [1], degrees: 90 } },
        ],
      },
      {
        role: 'user',
        content: [
          {
            type: 'tool_result',
            tool_use_id: 'tu1',
            content: 'No document open',
            is_error: true,
          },
        ],
      },
    ]);
    expect(new Set(fake.messages.map((m) => m.requestId)).size).toBe(2);
    expect(chat()[1]).toMatchObject({
      text: 'Let me check.\n\nDone.',
      usage: { inputTokens: 10, outputTokens: 8, cacheReadTokens: 4 },
    });
  });

  it('ends after 24 requests that all ask for tools', async () => {
    const fake = host(
      Array.from({ length: 30 }, (_, i) => toolCall(`t${i}`, 'goto_page', { page: 1 })),
    );
    await sendChatMessage(TAB, 'loop');
    expect(fake.messages).toHaveLength(24);
    expect(error()).toBe(REQUEST_LIMIT_REACHED);
  });

  it('refuses the calls over the bounds, tells the model each reason and the user once', async () => {
    const calls: ScriptedEvent[] = Array.from({ length: 34 }, (_, i) => {
      const json = i === 31 ? `{"text":"${'x'.repeat(MAX_TOOL_INPUT_CHARS)}"}` : '{"page":1}';
      return [
        {
          data: {
            type: 'content_block_start',
            index: i,
            content_block: { type: 'tool_use', id: `t${i}`, name: 'goto_page' },
          },
        },
        {
          data: {
            type: 'content_block_delta',
            index: i,
            delta: { type: 'input_json_delta', partial_json: json },
          },
        },
      ];
    }).flat();
    const fake = host([
      [...calls, ...toolCall('x', 'goto_page', {}).slice(2)],
      textAnswer(['Sorry.']),
    ]);
    await sendChatMessage(TAB, 'many');
    const [assistantTurn, results] = (
      fake.bodies()[1]!.messages as { content: { input?: unknown; content?: string }[] }[]
    ).slice(-2);
    expect(assistantTurn!.content[31]!.input).toEqual({});
    expect(results!.content.map((result) => result.content)).toEqual([
      ...Array<string>(31).fill('No document open'),
      TOOL_INPUT_TOO_LONG,
      TOO_MANY_TOOL_CALLS,
      TOO_MANY_TOOL_CALLS,
    ]);
    expect(error()).toBe(`${TOOL_INPUT_TOO_LONG} ${TOO_MANY_TOOL_CALLS}`);
    expect(chat()[1]).toEqual({ role: 'assistant', text: 'Sorry.' });
  });

  it.each([
    ['max_tokens with no text', textAnswer([], 'max_tokens'), OUT_OF_ROOM, 1],
    ['an empty answer', textAnswer([]), EMPTY_RESPONSE, 1],
    [
      'a stream cut after text',
      [...textAnswer(['Half']).slice(0, 3), { done: true as const }],
      CUT_OFF_MESSAGE,
      2,
    ],
    [
      'a 401',
      [{ err: { status: 401, body: '{}' } }],
      'Invalid API key — check it in AI settings.',
      1,
    ],
  ])('records %s as the error', async (_name, script, sentence, length) => {
    host([script]);
    await sendChatMessage(TAB, 'q');
    expect(error()).toBe(sentence);
    expect(chat()).toHaveLength(length);
  });

  it('keeps a partial answer without usage when the request fails after text, and does not retry', async () => {
    const fake = host([[...textAnswer(['Half']).slice(0, 3), ...NETWORK_DOWN]]);
    await sendChatMessage(TAB, 'q');
    expect(fake.messages).toHaveLength(1);
    expect(chat()[1]).toEqual({ role: 'assistant', text: 'Half' });
    expect(error()).toMatch(/^Network error/);
  });

  it('retries a network failure once after 2.5 s under a new id', async () => {
    vi.useFakeTimers();
    const fake = host([NETWORK_DOWN, textAnswer(['Back'])]);
    const sent = sendChatMessage(TAB, 'q');
    await vi.advanceTimersByTimeAsync(2400);
    expect(fake.messages).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(200);
    await sent;
    expect(fake.messages).toHaveLength(2);
    expect(fake.messages[0]!.requestId).not.toBe(fake.messages[1]!.requestId);
    expect(chat()[1]?.text).toBe('Back');
    expect(error()).toBeNull();
  });

  it('shows a refused document context and sends and records nothing', async () => {
    const fake = host([]);
    doc.refusal = 'Document not ready';
    await sendChatMessage(TAB, 'q');
    expect(error()).toBe('Document not ready');
    expect(fake.messages).toEqual([]);
    expect(chat()).toEqual([]);
  });

  it('does nothing while the tab is answering', async () => {
    const fake = host([[{ stall: true }]]);
    void sendChatMessage(TAB, 'first');
    void sendChatMessage(TAB, 'second while building the context');
    await vi.waitFor(() => expect(fake.messages).toHaveLength(1));
    await sendChatMessage(TAB, 'third while streaming');
    expect(fake.messages).toHaveLength(1);
    expect(chat().map((m) => m.text)).toEqual(['first']);
  });
});

describe('stopping', () => {
  it.each([
    ['after text', ['abc'], 'abc\n\n*(stopped)*'],
    ['before any text', [], null],
  ])('Stop %s cancels the request and keeps what was written', async (_name, pieces, kept) => {
    const started = textAnswer(pieces).slice(0, 2 + pieces.length);
    const fake = host([[...started, { stall: true }]]);
    const sent = sendChatMessage(TAB, 'q');
    await vi.waitFor(() =>
      expect(useAiStore.getState().streaming[TAB]?.text).toBe(pieces.join('')),
    );
    await vi.waitFor(() => expect(fake.messages).toHaveLength(1));
    stopChat(TAB);
    await sent;
    expect(fake.cancelled).toEqual([fake.messages[0]!.requestId]);
    expect(chat().slice(1)).toEqual(kept ? [{ role: 'assistant', text: kept }] : []);
    expect(useAiStore.getState().streaming[TAB]).toBeNull();
  });

  it('a closed tab cancels its answer and nothing of it is recorded', async () => {
    const fake = host([[...textAnswer(['abc']).slice(0, 3), { stall: true }]]);
    const sent = sendChatMessage(TAB, 'q');
    await vi.waitFor(() => expect(useAiStore.getState().streaming[TAB]?.text).toBe('abc'));
    forgetTabChat(TAB);
    await sent;
    expect(fake.cancelled).toEqual([fake.messages[0]!.requestId]);
    expect(useAiStore.getState().chats[TAB]).toBeUndefined();
    expect(useAiStore.getState().streaming[TAB]).toBeUndefined();
  });
});

describe('the chat file', () => {
  it('keeps the action lines, which a reopened chat no longer offers to undo', () => {
    const fake = host([]);
    const answer = {
      role: 'assistant' as const,
      text: '(actions applied)',
      actions: [
        { text: 'Stamped VOID on page 1', undoable: true },
        { text: 'Extracted 1 page to a new tab', undoable: false },
      ],
    };
    useAiStore.getState().setChat(TAB, [{ role: 'user', text: 'q' }, answer]);
    saveChat(TAB);
    const stored = fake.saved[chatKey(PATH)];
    expect(stored).toEqual([
      { role: 'user', text: 'q' },
      { ...answer, actions: ['Stamped VOID on page 1', 'Extracted 1 page to a new tab'] },
    ]);
    expect(chatFromRecord(stored)[1]!.actions).toEqual([
      { text: 'Stamped VOID on page 1', undoable: false },
      { text: 'Extracted 1 page to a new tab', undoable: false },
    ]);
  });
});

describe('chatKey', () => {
  it.each([
    ['', 'chat-1505'],
    ['C:\\Jobs\\a.pdf', 'chat-c77fdef1'],
  ])('%j gives %s', (path, key) => expect(chatKey(path)).toBe(key));
});
