// The command channel to the host. This file is the only place that knows how a
// command travels: one POST to the `ipc` scheme per call.

/* eslint-disable @typescript-eslint/only-throw-error --
   a failed command rejects with its error text itself, a string, as the host sends it */

/** Named arguments already written as JSON text, for bodies too large to write on the page's thread. */
export class EncodedJson {
  readonly bytes: Uint8Array;
  constructor(bytes: Uint8Array) {
    this.bytes = bytes;
  }
}

/** Named arguments as one JSON object, or the raw bytes of a file write. */
export type InvokeArgs = Record<string, unknown> | EncodedJson | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  /** Extra request headers, e.g. the percent-encoded "x-path" of `write_file_bytes`. */
  headers?: Record<string, string>;
}

const COMMAND_BASE = 'ipc://localhost/';

/**
 * Sends one command and resolves with its reply: the JSON value (null for an
 * empty reply), or an ArrayBuffer when the host answers with raw bytes.
 * A failure rejects with a string (the host's error text), so callers can tell
 * failures apart by containment.
 */
export async function invoke<T = unknown>(
  command: string,
  args: InvokeArgs = {},
  options: InvokeOptions = {},
): Promise<T> {
  const raw = args instanceof Uint8Array || args instanceof ArrayBuffer;
  let response: Response;
  try {
    response = await fetch(COMMAND_BASE + encodeURIComponent(command), {
      method: 'POST',
      headers: {
        ...options.headers,
        'Content-Type': raw ? 'application/octet-stream' : 'application/json',
      },
      // Bytes go as they are: a Blob or File body crashes WebKitGTK's reader.
      body: raw
        ? (args as Uint8Array<ArrayBuffer> | ArrayBuffer)
        : args instanceof EncodedJson
          ? (args.bytes as Uint8Array<ArrayBuffer>)
          : JSON.stringify(args),
    });
  } catch (error) {
    throw `Command ${command} could not be sent: ${describe(error)}`;
  }

  if (response.ok) {
    if (response.headers.get('Content-Type')?.startsWith('application/octet-stream')) {
      return (await response.arrayBuffer()) as T;
    }
    const text = await response.text();
    const reply = parseJson(text);
    if (!reply.ok) throw `Invalid reply to ${command}: not JSON`;
    return reply.value as T;
  }

  const text = await response.text();
  const reply = parseJson(text);
  if (!reply.ok) {
    throw `Command ${command} failed with status ${response.status}` + (text ? `: ${text}` : '');
  }
  throw typeof reply.value === 'string' ? reply.value : JSON.stringify(reply.value);
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  if (text === '') return { ok: true, value: null };
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
