// A scripted stand-in of the host's AI relay for page tests: each ai_message
// is answered with the next script's events, delivered as the host would.

import { fakeIpc, type IpcReply } from '../native/fakeIpc';

export type ScriptedEvent =
  | { data: unknown }
  | { err: { status: number; body: string } }
  | { done: true }
  /** Nothing more is sent: the request stays open until it is cancelled. */
  | { stall: true };

export interface AiMessageCall {
  requestId: string;
  payload: Record<string, unknown>;
  gatewayUrl: unknown;
}

function deliver(name: string, payload: unknown): void {
  globalThis.__KORVENAST_BRIDGE__?.event(name, payload);
}

/** Events of a text answer streamed in pieces, ending with the stop reason. */
export function textAnswer(pieces: string[], stopReason = 'end_turn'): ScriptedEvent[] {
  return [
    {
      data: {
        type: 'message_start',
        message: { usage: { input_tokens: 10, cache_read_input_tokens: 4 } },
      },
    },
    { data: { type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } } },
    ...pieces.map((text) => ({
      data: { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text } },
    })),
    {
      data: {
        type: 'message_delta',
        delta: { stop_reason: stopReason },
        usage: { output_tokens: 5 },
      },
    },
    { data: { type: 'message_stop' } },
    { done: true },
  ];
}

/** Events of an answer that stops to call one tool. */
export function toolCall(id: string, name: string, input: unknown, lead = ''): ScriptedEvent[] {
  const events: ScriptedEvent[] = [];
  if (lead !== '') {
    events.push(
      { data: { type: 'content_block_start', index: 0, content_block: { type: 'text' } } },
      {
        data: { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: lead } },
      },
    );
  }
  const index = events.length > 0 ? 1 : 0;
  events.push(
    { data: { type: 'content_block_start', index, content_block: { type: 'tool_use', id, name } } },
    {
      data: {
        type: 'content_block_delta',
        index,
        delta: { type: 'input_json_delta', partial_json: JSON.stringify(input) },
      },
    },
    {
      data: {
        type: 'message_delta',
        delta: { stop_reason: 'tool_use' },
        usage: { output_tokens: 3 },
      },
    },
    { data: { type: 'message_stop' } },
    { done: true },
  );
  return events;
}

/**
 * Fakes the host: every ai_message takes the next script, as does a request sent in pieces once
 * ai_message_uploaded names it. Other commands answer through `other`.
 * The events are sent one task after the command's reply, as the relay does.
 */
export function fakeAiHost(
  scripts: ScriptedEvent[][],
  other: (command: string, args: unknown) => IpcReply | undefined = () => undefined,
) {
  const messages: AiMessageCall[] = [];
  const cancelled: string[] = [];
  let pieces: Uint8Array[] = [];
  const ipc = fakeIpc((command, args) => {
    if (command === 'ai_upload_begin') {
      pieces = [];
      return undefined;
    }
    if (command === 'ai_upload_chunk') {
      pieces.push(args as Uint8Array);
      return undefined;
    }
    if (command === 'ai_message' || command === 'ai_message_uploaded') {
      const call = (
        command === 'ai_message' ? args : JSON.parse(new TextDecoder().decode(concat(pieces)))
      ) as AiMessageCall;
      messages.push(call);
      const script = scripts.shift() ?? [{ done: true }];
      setTimeout(() => {
        for (const event of script) {
          if (cancelled.includes(call.requestId) || 'stall' in event) return;
          if ('data' in event) deliver(`ai-data:${call.requestId}`, JSON.stringify(event.data));
          else if ('err' in event) deliver(`ai-err:${call.requestId}`, event.err);
          else deliver(`ai-done:${call.requestId}`, null);
        }
      }, 0);
      return undefined;
    }
    if (command === 'ai_cancel') {
      cancelled.push((args as { requestId: string }).requestId);
      return undefined;
    }
    return other(command, args);
  });
  return { ipc, messages, cancelled };
}

function concat(parts: Uint8Array[]): Uint8Array {
  const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.length;
  }
  return whole;
}
