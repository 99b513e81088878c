// The bytes of a handed-off tab sent from window to window through the host,
// for documents whose content must not be staged in a file.

import { fromBase64, toBase64 } from '../encoding/base64';
import { currentWindow, emitTo, listen } from '../native';

/** Sent by the receiver to the sender; the payload is a `BytesRequest`. */
export const HANDOFF_BYTES_REQUEST_EVENT = 'korvenast:handoff-bytes-request';
/** The sender's answer; the payload is a `BytesReply`. */
export const HANDOFF_BYTES_EVENT = 'korvenast:handoff-bytes';
/** How long a receiver waits for the sender's bytes. */
export const BYTES_TIMEOUT_MS = 30_000;

interface BytesRequest {
  handoffId: string;
  from: string;
}

interface BytesReply {
  handoffId: string;
  data: string;
}

/** Answers the receiver's requests for this hand-off's bytes until the returned function is called. */
export function serveHandoffBytes(handoffId: string, bytes: Uint8Array): Promise<() => void> {
  return listen<BytesRequest>(HANDOFF_BYTES_REQUEST_EVENT, (request) => {
    if (request?.handoffId !== handoffId || typeof request.from !== 'string') return;
    const reply: BytesReply = { handoffId, data: toBase64(bytes) };
    emitTo(request.from, HANDOFF_BYTES_EVENT, reply).catch((error: unknown) => {
      console.error('Could not send a handed-off tab', error);
    });
  });
}

/** The bytes the sending window `from` holds for the hand-off; null when none arrive in time. */
export async function requestHandoffBytes(
  from: string,
  handoffId: string,
): Promise<Uint8Array | null> {
  let settle: (bytes: Uint8Array | null) => void = () => undefined;
  const arrived = new Promise<Uint8Array | null>((resolve) => (settle = resolve));
  const unlisten = await listen<BytesReply>(HANDOFF_BYTES_EVENT, (reply) => {
    if (reply?.handoffId === handoffId && typeof reply.data === 'string')
      settle(fromBase64(reply.data));
  });
  const timer = setTimeout(() => settle(null), BYTES_TIMEOUT_MS);
  try {
    const request: BytesRequest = { handoffId, from: currentWindow.label };
    await emitTo(from, HANDOFF_BYTES_REQUEST_EVENT, request);
    return await arrived;
  } finally {
    unlisten();
    clearTimeout(timer);
  }
}
