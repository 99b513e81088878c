// Where the assistant's tool calls are carried out. The document tools are not
// wired to the document yet: every call answers, as an error result the model
// reads, that its tool cannot be used, so the answer goes on without it.

import { AI_TOOLS } from './tools';

export interface AiToolResult {
  result: string;
  isError?: boolean;
  /** One line describing a change the tool made to the document. */
  applied?: string;
}

const TOOL_NAMES: ReadonlySet<string> = new Set(AI_TOOLS.map((tool) => tool.name));

export type AiToolExecutor = (
  tabId: string,
  name: string,
  input: Record<string, unknown>,
) => Promise<AiToolResult>;

/** Never rejects: every failure is a result with `isError`. */
export const executeAiTool: AiToolExecutor = (_tabId, name) => {
  const result = TOOL_NAMES.has(name)
    ? `The tool ${name} is not available in this version of Korvenast yet, so nothing was changed. Tell the user which steps to take by hand instead.`
    : `Unknown tool: ${name === '' ? '(no name)' : name}`;
  return Promise.resolve({ result, isError: true });
};
