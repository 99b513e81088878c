// Test double of the host's command channel: replaces `fetch` and records each
// command the page sends.

import { vi } from 'vitest';

export interface IpcCall {
  command: string;
  /** The parsed JSON arguments, or the raw body as sent. */
  args: unknown;
  headers: Headers;
}

export type IpcReply =
  | { json: unknown }
  | { error: string }
  | { bytes: Uint8Array }
  | { status: number; text: string; contentType?: string };

/** Answers one command; undefined answers null. */
export type IpcRoute = (
  command: string,
  args: unknown,
) => IpcReply | undefined | Promise<IpcReply | undefined>;

const BASE = 'ipc://localhost/';

export function fakeIpc(route: IpcRoute = () => undefined) {
  const calls: IpcCall[] = [];
  const fetchMock = vi.fn(async (url: string, init: RequestInit): Promise<Response> => {
    if (!url.startsWith(BASE)) throw new TypeError(`unexpected address ${url}`);
    const command = decodeURIComponent(url.slice(BASE.length));
    const headers = new Headers(init.headers);
    const args: unknown =
      headers.get('Content-Type') === 'application/json'
        ? JSON.parse(
            typeof init.body === 'string'
              ? init.body
              : new TextDecoder().decode(init.body as Uint8Array),
          )
        : init.body;
    calls.push({ command, args, headers });
    return toResponse((await route(command, args)) ?? { json: null });
  });
  vi.stubGlobal('fetch', fetchMock);
  return {
    fetch: fetchMock,
    calls,
    commands: () => calls.map((call) => call.command),
  };
}

function toResponse(reply: IpcReply): Response {
  if ('json' in reply) return jsonResponse(200, reply.json);
  if ('error' in reply) return jsonResponse(500, reply.error);
  if ('bytes' in reply) {
    return new Response(reply.bytes.slice(), {
      status: 200,
      headers: { 'Content-Type': 'application/octet-stream' },
    });
  }
  return new Response(reply.text, {
    status: reply.status,
    headers: { 'Content-Type': reply.contentType ?? 'application/json' },
  });
}

function jsonResponse(status: number, value: unknown): Response {
  return new Response(JSON.stringify(value), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

/** Lets pending promise callbacks run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}
