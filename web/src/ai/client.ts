// The page's side of one AI request: the host posts the body with the stored
// key and relays each streamed line as an event named after the request.

import { errorText } from '../document/names';
import { jsonPieces } from '../encoding/jsonPieces';
import {
  CHUNK_BYTES,
  EncodedJson,
  invoke,
  listen,
  sendInChunks,
  utf8Chunks,
  type UnlistenFn,
} from '../native';
import { useAiStore } from '../stores/aiStore';
import { applyStreamLine, emptyStreamResult, finishBlocks, type AiStreamResult } from './stream';

export type { AiStreamResult, StreamBlock } from './stream';

export type DeltaCallback = (text: string, thinking: string) => void;

/** The payload of "ai-err:". */
export interface AiErrPayload {
  status: number;
  body: string;
}

export const NO_KEY_MESSAGE = 'No API key set — add your Anthropic API key in AI settings.';
export const NOT_SIGNED_IN_MESSAGE =
  'Not signed in — sign in with your company account in AI settings.';
export const NETWORK_ERROR_PREFIX = 'Network error';
export const CUT_OFF_MESSAGE = 'The answer was cut off before it ended — send it again.';

/** The sentence shown for a failed request. */
export function describeAiError(status: number, body: string): string {
  if (status === 401) {
    return body.includes('invalid_token') || body.includes('account_disabled')
      ? 'Your company sign-in has expired or was revoked — sign in again in AI settings.'
      : 'Invalid API key — check it in AI settings.';
  }
  if (status === 503 && body.includes('ANTHROPIC_API_KEY')) {
    return "AI isn't configured on the company server yet — ask your admin to set the API key on the gateway.";
  }
  if (status === 429) return 'Rate limited by the API — wait a moment and try again.';
  if (status === 529) return 'The API is overloaded — try again shortly.';
  if (status === 0) {
    const detail = body === '' ? 'no details' : body.slice(0, 140);
    return `${NETWORK_ERROR_PREFIX}: couldn't reach the AI service — check your connection and send again. (${detail})`;
  }
  try {
    const message = (JSON.parse(body) as { error?: { message?: unknown } } | null)?.error?.message;
    if (typeof message === 'string') return message;
  } catch {
    // Not JSON: the status alone.
  }
  return `API error ${status}`;
}

function commandFailure(error: unknown): string {
  const message = errorText(error);
  if (message.includes('no_api_key')) return NO_KEY_MESSAGE;
  if (message.includes('no_gateway_token')) return NOT_SIGNED_IN_MESSAGE;
  return message;
}

/** Thrown when the caller gave the request up; no sentence for the user. */
export class AiRequestAborted extends Error {
  constructor() {
    super('The request was stopped');
    this.name = 'AiRequestAborted';
  }
}

/**
 * Sends one streamed request. Resolves with the assembled answer; rejects with the sentence to show. An abort
 * (Stop, a closed tab) settles it at once with `AiRequestAborted`, so a request the host cancelled does not
 * keep its subscriptions.
 */
export function streamAiRequest(
  requestId: string,
  payload: unknown,
  onDelta: DeltaCallback,
  signal?: AbortSignal,
): Promise<AiStreamResult> {
  return new Promise((resolve, reject) => {
    const result = emptyStreamResult();
    const unsubscribers: UnlistenFn[] = [];
    let settled = false;

    const release = () => {
      settled = true;
      signal?.removeEventListener('abort', onAbort);
      for (const off of unsubscribers) off();
    };
    const finish = () => {
      if (settled) return;
      release();
      finishBlocks(result);
      resolve(result);
    };
    const fail = (message: string) => {
      if (settled) return;
      release();
      reject(new Error(message));
    };
    function onAbort() {
      if (settled) return;
      release();
      reject(new AiRequestAborted());
    }
    if (signal?.aborted) {
      onAbort();
      return;
    }
    signal?.addEventListener('abort', onAbort);

    const subscribe = async () => {
      const subscriptions: [string, (payload: unknown) => void][] = [
        [
          `ai-data:${requestId}`,
          (line) => {
            if (settled || typeof line !== 'string') return;
            const outcome = applyStreamLine(result, line);
            if (outcome.kind === 'delta') onDelta(outcome.text, outcome.thinking);
            else if (outcome.kind === 'finish') finish();
            else if (outcome.kind === 'fail') {
              fail(outcome.message);
              // A refused answer is not read on: the host stops fetching it.
              invoke('ai_cancel', { requestId }).catch(() => undefined);
            }
          },
        ],
        [
          `ai-err:${requestId}`,
          (err) => {
            const { status, body } = (err ?? {}) as Partial<AiErrPayload>;
            fail(
              describeAiError(
                typeof status === 'number' ? status : 0,
                typeof body === 'string' ? body : '',
              ),
            );
          },
        ],
        // The relay's end without the answer's own end: the stream broke off, whatever arrived.
        [`ai-done:${requestId}`, () => fail(CUT_OFF_MESSAGE)],
      ];
      for (const [name, handler] of subscriptions) {
        const off = await listen(name, handler);
        // Given up while subscribing: nothing of this request is wanted any more.
        if (settled) off();
        else unsubscribers.push(off);
      }
    };

    subscribe()
      .then(() => {
        if (settled) return undefined;
        return sendMessage(requestId, { requestId, payload, gatewayUrl: null }).catch(
          (error: unknown) => fail(commandFailure(error)),
        );
      })
      .catch((error: unknown) => fail(errorText(error)));
  });
}

// The longest run of a string's JSON written at once: a slice is written and encoded well within a frame.
const JSON_SLICE_CHARS = 256 * 1024;

// A large document's request is written and sent a chunk at a time, so that no one step of it holds the window.
async function sendMessage(requestId: string, args: Record<string, unknown>): Promise<void> {
  const chunks = utf8Chunks(jsonPieces(args, JSON_SLICE_CHARS));
  const first = (await chunks.next()).value ?? new Uint8Array();
  // Only the last chunk is short: a short first one is the whole request.
  if (first.length < CHUNK_BYTES) {
    await invoke('ai_message', new EncodedJson(first));
    return;
  }
  await invoke('ai_upload_begin', { requestId });
  await sendInChunks('ai_upload_chunk', prepend(first, chunks), { 'x-request': requestId });
  await invoke('ai_message_uploaded', { requestId });
}

async function* prepend<T>(first: T, rest: AsyncIterable<T>): AsyncGenerator<T, void, undefined> {
  yield first;
  yield* rest;
}

/** Whether the assistant can be asked: a stored key (or, for a company account, a signed-in user). */
export function isAiConfigured(): boolean {
  const { settings, hasKey } = useAiStore.getState();
  return settings.authMode === 'company' ? settings.signedInAs !== null : hasKey;
}

/** One question without tools or a system prompt; resolves with the answer's text. */
export async function askAiOnce(content: unknown[], maxTokens = 2500): Promise<string> {
  const body = {
    model: useAiStore.getState().settings.model,
    max_tokens: maxTokens,
    stream: true,
    messages: [{ role: 'user', content }],
  };
  const result = await streamAiRequest(crypto.randomUUID(), body, () => undefined);
  const answer = result.blocks
    .filter((block) => block?.type === 'text')
    .map((block) => block!.text)
    .join('')
    .trim();
  if (answer !== '') return answer;
  throw new Error(
    result.stopReason === 'max_tokens'
      ? 'the model ran out of room before answering (all budget spent reasoning)'
      : `the model returned no text (stop reason: ${result.stopReason})`,
  );
}

export function askAiAboutImage(jpegBase64: string, prompt: string): Promise<string> {
  return askAiOnce([
    { type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: jpegBase64 } },
    { type: 'text', text: prompt },
  ]);
}
