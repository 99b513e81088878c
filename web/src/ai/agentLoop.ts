// One chat answer about the open document: the conversation with the document
// on its first user message, the tools, and the loop that carries out the
// model's tool calls and asks again until the answer is done.

import { errorText } from '../document/names';
import { useAiStore, type ChatAction, type ChatMessage, type ChatUsage } from '../stores/aiStore';
import { saveChat } from './chatHistory';
import { giveUp, running } from './runningAnswers';
import {
  AiRequestAborted,
  NETWORK_ERROR_PREFIX,
  streamAiRequest,
  type StreamBlock,
} from './client';
import { buildDocumentContent, type ContentBlock } from './documentContext';
import { AI_SYSTEM_PROMPT } from './systemPrompt';
import { executeAiTool, type AiToolResult } from './toolExecutor';
import { AI_TOOLS } from './tools';
import { appendAnswerText } from './answerText';

export const AI_MAX_REQUESTS = 24;
export const NETWORK_RETRY_DELAY_MS = 2500;
export const OUT_OF_ROOM =
  'The response ran out of room before producing an answer — send it again.';
export const EMPTY_RESPONSE = 'The model returned an empty response — try sending again.';
export const REQUEST_LIMIT_REACHED = `The assistant stopped at its limit of ${AI_MAX_REQUESTS} requests for one answer before it had finished — send a message to let it go on.`;
export const ACTIONS_ONLY_TEXT = '(actions applied)';
export const STOPPED_SUFFIX = '\n\n*(stopped)*';

export type AssistantBlock =
  | { type: 'text'; text: string }
  | { type: 'thinking'; thinking: string; signature?: string }
  | { type: 'tool_use'; id: string; name: string; input: Record<string, unknown> };

interface ToolResultBlock {
  type: 'tool_result';
  tool_use_id: string;
  content: string;
  is_error?: true;
}

export interface ConversationMessage {
  role: 'user' | 'assistant';
  content: string | ContentBlock[] | AssistantBlock[] | ToolResultBlock[];
}

/** The answer's blocks as they go back to the model; blocks of other types are dropped. */
export function toAssistantContent(blocks: readonly (StreamBlock | undefined)[]): AssistantBlock[] {
  const content: AssistantBlock[] = [];
  for (const block of blocks) {
    if (block?.type === 'text') content.push({ type: 'text', text: block.text });
    else if (block?.type === 'thinking') {
      content.push(
        block.signature === undefined
          ? { type: 'thinking', thinking: block.thinking }
          : { type: 'thinking', thinking: block.thinking, signature: block.signature },
      );
    } else if (block?.type === 'tool_use') {
      content.push({
        type: 'tool_use',
        id: block.id ?? '',
        name: block.name ?? '',
        input: block.input ?? {},
      });
    }
  }
  return content;
}

/**
 * The conversation of an answer's first request: the document rides on the earliest user message, rebuilt
 * from the document as it is now; later messages go as plain text, the new one last.
 */
export async function buildConversation(
  tabId: string,
  chat: readonly ChatMessage[],
  text: string,
  documentContent: typeof buildDocumentContent = buildDocumentContent,
): Promise<ConversationMessage[]> {
  const first = chat.findIndex((message) => message.role === 'user');
  if (first < 0) return [{ role: 'user', content: await documentContent(tabId, text) }];
  return [
    { role: 'user', content: await documentContent(tabId, chat[first]!.text) },
    ...chat.slice(first + 1).map((message) => ({ role: message.role, content: message.text })),
    { role: 'user', content: text },
  ];
}

const thinksAloud = (model: string) =>
  model.startsWith('claude-opus') || model === 'claude-sonnet-5';

export function buildRequestBody(messages: ConversationMessage[]): Record<string, unknown> {
  const { model, maxTokens } = useAiStore.getState().settings;
  return {
    model,
    max_tokens: maxTokens,
    stream: true,
    system: [{ type: 'text', text: AI_SYSTEM_PROMPT, cache_control: { type: 'ephemeral' } }],
    tools: AI_TOOLS,
    ...(thinksAloud(model) ? { thinking: { type: 'adaptive', display: 'summarized' } } : {}),
    messages,
  };
}

// Tabs whose document context is still being built: one answer at a time per tab.
const preparing = new Set<string>();

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Carries out one tool call, or refuses it with the reason the stream gave. */
function runTool(tabId: string, block: StreamBlock): Promise<AiToolResult> {
  if (block.refused) return Promise.resolve({ result: block.refused, isError: true });
  return executeAiTool(tabId, block.name ?? '', block.input ?? {});
}

/** Whether the answer started under `controller` is still the tab's live one. */
function live(tabId: string, controller: AbortController): boolean {
  return (
    !controller.signal.aborted &&
    running.get(tabId) === controller &&
    Boolean(useAiStore.getState().streaming[tabId])
  );
}

function emptyUsage(): ChatUsage {
  return { inputTokens: 0, outputTokens: 0, cacheReadTokens: 0 };
}

function addUsage(total: ChatUsage, more: ChatUsage): void {
  total.inputTokens += more.inputTokens;
  total.outputTokens += more.outputTokens;
  total.cacheReadTokens += more.cacheReadTokens;
}

/** Answers one message; never rejects: every failure ends as the tab's error. */
export async function sendChatMessage(tabId: string, text: string): Promise<void> {
  const ai = () => useAiStore.getState();
  if (ai().streaming[tabId] || preparing.has(tabId)) return;
  ai().setError(tabId, null);

  let conversation: ConversationMessage[];
  preparing.add(tabId);
  try {
    conversation = await buildConversation(tabId, ai().chats[tabId] ?? [], text);
  } catch (error) {
    ai().setError(tabId, errorText(error));
    return;
  } finally {
    preparing.delete(tabId);
  }

  const controller = new AbortController();
  running.set(tabId, controller);
  ai().appendMessage(tabId, { role: 'user', text });
  ai().setStreaming(tabId, { requestId: crypto.randomUUID(), text: '', thinking: '' });
  saveChat(tabId);

  let answer = '';
  let thinking = '';
  const actions: ChatAction[] = [];
  // Why tool calls were refused, each reason once: the model reads them in the results, the user at the end.
  const refusals = new Set<string>();
  const usage = emptyUsage();
  let stopReason = 'end_turn';
  let error: string | null = null;

  // Whether text or thinking came during the latest request: only a request that showed nothing is retried.
  let arrived = false;
  // Pieces arrive far faster than frames: the bubble is written once per frame, with all that came meanwhile.
  let frame: number | null = null;
  const paintStreaming = () => {
    frame = null;
    if (live(tabId, controller)) ai().patchStreaming(tabId, answer, thinking);
  };
  const request = (requestId: string) => {
    ai().setStreaming(tabId, { requestId, text: answer, thinking });
    arrived = false;
    let textCame = false;
    return streamAiRequest(
      requestId,
      buildRequestBody(conversation),
      (textPiece, thinkingPiece) => {
        if (!live(tabId, controller)) return;
        arrived = true;
        answer = appendAnswerText(answer, textPiece, !textCame);
        textCame ||= textPiece !== '';
        thinking += thinkingPiece;
        frame ??= requestAnimationFrame(paintStreaming);
      },
      controller.signal,
    );
  };

  try {
    for (let count = 0; count < AI_MAX_REQUESTS; count++) {
      if (!live(tabId, controller)) return;
      const requestId = count === 0 ? ai().streaming[tabId]!.requestId : crypto.randomUUID();
      let result;
      try {
        result = await request(requestId);
      } catch (failure) {
        if (failure instanceof AiRequestAborted) return;
        if (!errorText(failure).startsWith(NETWORK_ERROR_PREFIX) || arrived) throw failure;
        await sleep(NETWORK_RETRY_DELAY_MS);
        if (!live(tabId, controller)) return;
        result = await request(crypto.randomUUID());
      }
      addUsage(usage, result.usage);
      stopReason = result.stopReason;
      if (stopReason !== 'tool_use') break;
      if (!live(tabId, controller)) return;
      conversation.push({ role: 'assistant', content: toAssistantContent(result.blocks) });
      const toolResults: ToolResultBlock[] = [];
      for (const block of result.blocks) {
        if (block?.type !== 'tool_use') continue;
        // A task apart, so the page draws and answers between the calls of a long list.
        await sleep(0);
        const outcome = await runTool(tabId, block);
        if (block.refused) refusals.add(block.refused);
        if (outcome.applied) {
          actions.push({ text: outcome.applied, undoable: outcome.undoable === true });
        }
        toolResults.push({
          type: 'tool_result',
          tool_use_id: block.id ?? '',
          content: outcome.result,
          ...(outcome.isError ? { is_error: true as const } : {}),
        });
      }
      conversation.push({ role: 'user', content: toolResults });
    }
    if (!live(tabId, controller)) return;
    // The last request still asked for tools: its calls were carried out, but the answer is unfinished.
    if (stopReason === 'tool_use') error = REQUEST_LIMIT_REACHED;
    else if (answer.trim() === '' && actions.length === 0) {
      error = stopReason === 'max_tokens' ? OUT_OF_ROOM : EMPTY_RESPONSE;
    }
  } catch (failure) {
    if (failure instanceof AiRequestAborted || !live(tabId, controller)) return;
    error = errorText(failure);
  }
  if (refusals.size > 0) error = [error, ...refusals].filter((line) => line !== null).join(' ');
  if (frame !== null) cancelAnimationFrame(frame);
  if (!live(tabId, controller)) return;
  running.delete(tabId);
  recordAnswer(tabId, { answer, thinking, actions, usage, error });
}

interface FinishedAnswer {
  answer: string;
  thinking: string;
  actions: ChatAction[];
  usage: ChatUsage;
  error: string | null;
}

function recordAnswer(tabId: string, finished: FinishedAnswer): void {
  const ai = useAiStore.getState();
  if (finished.error !== null) ai.setError(tabId, finished.error);
  const text = finished.answer.trim();
  if (text !== '' || finished.actions.length > 0) {
    const message: ChatMessage = { role: 'assistant', text: text || ACTIONS_ONLY_TEXT };
    if (finished.thinking !== '') message.thinking = finished.thinking;
    if (finished.error === null) message.usage = finished.usage;
    if (finished.actions.length > 0) message.actions = finished.actions;
    ai.appendMessage(tabId, message);
  }
  ai.setStreaming(tabId, null);
  saveChat(tabId);
}

/** Stops the tab's answer and keeps what was written so far. */
export function stopChat(tabId: string): void {
  const state = useAiStore.getState().streaming[tabId];
  if (!state) return;
  giveUp(tabId);
  const ai = useAiStore.getState();
  if (state.text.trim() !== '') {
    const message: ChatMessage = { role: 'assistant', text: state.text + STOPPED_SUFFIX };
    if (state.thinking !== '') message.thinking = state.thinking;
    ai.appendMessage(tabId, message);
  }
  ai.setStreaming(tabId, null);
  saveChat(tabId);
}
