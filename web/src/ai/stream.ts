// Assembling one streamed answer from its events: content blocks, token usage
// and the stop reason. Pure, so every event shape is tested without a host.

import type { ChatUsage } from '../stores/aiStore';

export interface StreamBlock {
  type: string;
  text: string;
  thinking: string;
  signature?: string;
  id?: string;
  name?: string;
  partialJson: string;
  input?: Record<string, unknown>;
  /** Why a tool call is not carried out; its input is then left unread. */
  refused?: string;
}

export interface AiStreamResult {
  /** At the positions the events' `index` gave; positions no start event filled stay empty. */
  blocks: (StreamBlock | undefined)[];
  stopReason: string;
  usage: ChatUsage;
  /** Tool calls begun so far, refused ones included. */
  toolCalls: number;
}

// An answer is untrusted in size as in shape: each bound below keeps one bad answer from holding the page.
/** Positions a content block may take; a block beyond them refuses the whole answer. */
export const MAX_ANSWER_BLOCKS = 1024;
/** Tool calls of one answer that are carried out; later ones are refused. */
export const MAX_TOOL_CALLS = 32;
/** Characters of one tool call's input; a larger input is refused unread. */
export const MAX_TOOL_INPUT_CHARS = 100_000;

const grouped = (n: number) => n.toLocaleString('en-US');
export const TOO_MANY_TOOL_CALLS = `Not carried out: the assistant may take at most ${MAX_TOOL_CALLS} actions at a time.`;
export const TOOL_INPUT_TOO_LONG = `Not carried out: an action's input may be at most ${grouped(MAX_TOOL_INPUT_CHARS)} characters.`;

/** What one event asks of the request beyond changing the answer. */
export type EventOutcome =
  | { kind: 'continue' }
  | { kind: 'finish' }
  | { kind: 'fail'; message: string }
  | { kind: 'delta'; text: string; thinking: string };

const CONTINUE: EventOutcome = { kind: 'continue' };

const asRecord = (value: unknown): Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const count = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : 0;

export function emptyStreamResult(): AiStreamResult {
  return {
    blocks: [],
    stopReason: 'end_turn',
    usage: { inputTokens: 0, outputTokens: 0, cacheReadTokens: 0 },
    toolCalls: 0,
  };
}

function blockFrom(start: Record<string, unknown>): StreamBlock {
  const block: StreamBlock = {
    type: text(start.type) || 'text',
    text: text(start.text),
    thinking: text(start.thinking),
    partialJson: '',
  };
  if (typeof start.id === 'string') block.id = start.id;
  if (typeof start.name === 'string') block.name = start.name;
  return block;
}

function applyDelta(block: StreamBlock, delta: Record<string, unknown>): EventOutcome {
  switch (delta.type) {
    case 'text_delta': {
      const piece = text(delta.text);
      block.text += piece;
      return { kind: 'delta', text: piece, thinking: '' };
    }
    case 'thinking_delta': {
      const piece = text(delta.thinking);
      block.thinking += piece;
      return { kind: 'delta', text: '', thinking: piece };
    }
    case 'input_json_delta': {
      if (block.refused) return CONTINUE;
      const piece = text(delta.partial_json);
      if (block.partialJson.length + piece.length > MAX_TOOL_INPUT_CHARS) {
        block.refused = TOOL_INPUT_TOO_LONG;
        block.partialJson = '';
      } else block.partialJson += piece;
      return CONTINUE;
    }
    case 'signature_delta':
      block.signature = (block.signature ?? '') + text(delta.signature);
      return CONTINUE;
    default:
      return CONTINUE;
  }
}

function beyondBlocks(index: unknown): string {
  const shown = typeof index === 'number' ? String(index) : (JSON.stringify(index) ?? 'none');
  return `The AI service sent a malformed answer (a content block at position ${shown}; an answer holds at most ${grouped(MAX_ANSWER_BLOCKS)}) — try sending again.`;
}

/** Applies one "ai-data:" line to the answer being assembled. A line that is not JSON changes nothing. */
export function applyStreamLine(result: AiStreamResult, line: string): EventOutcome {
  let parsed: unknown;
  try {
    parsed = JSON.parse(line);
  } catch {
    return CONTINUE;
  }
  const event = asRecord(parsed);
  const index = typeof event.index === 'number' ? event.index : NaN;
  switch (event.type) {
    case 'message_start': {
      const usage = asRecord(asRecord(event.message).usage);
      result.usage.inputTokens = count(usage.input_tokens);
      result.usage.cacheReadTokens = count(usage.cache_read_input_tokens);
      return CONTINUE;
    }
    case 'content_block_start': {
      if (!Number.isInteger(index) || index < 0 || index >= MAX_ANSWER_BLOCKS) {
        return { kind: 'fail', message: beyondBlocks(event.index) };
      }
      const block = blockFrom(asRecord(event.content_block));
      if (block.type === 'tool_use' && ++result.toolCalls > MAX_TOOL_CALLS) {
        block.refused = TOO_MANY_TOOL_CALLS;
      }
      result.blocks[index] = block;
      return CONTINUE;
    }
    case 'content_block_delta': {
      const block = result.blocks[index];
      return block ? applyDelta(block, asRecord(event.delta)) : CONTINUE;
    }
    case 'message_delta': {
      const usage = asRecord(event.usage);
      if (typeof usage.output_tokens === 'number') result.usage.outputTokens = usage.output_tokens;
      const delta = asRecord(event.delta);
      if (typeof delta.stop_reason === 'string') result.stopReason = delta.stop_reason;
      return CONTINUE;
    }
    case 'message_stop':
      return { kind: 'finish' };
    case 'error':
      return { kind: 'fail', message: text(asRecord(event.error).message) || 'Stream error' };
    default:
      return CONTINUE;
  }
}

/** Parses every tool call's input; an empty or cut-off input counts as an empty object. */
export function finishBlocks(result: AiStreamResult): void {
  for (const block of result.blocks) {
    if (block?.type !== 'tool_use') continue;
    if (block.refused) {
      block.input = {};
      continue;
    }
    try {
      block.input = asRecord(JSON.parse(block.partialJson || '{}'));
    } catch {
      block.input = {};
    }
  }
}
