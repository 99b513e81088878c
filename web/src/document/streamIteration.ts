// This platform's web view cannot iterate a ReadableStream with for-await,
// which is how pdf.js reads a page's text; without this every text read fails.

type IterableStream = ReadableStream & { [Symbol.asyncIterator]?: unknown; values?: unknown };

/** The stream's chunks in order; leaving early cancels the stream. */
export async function* readableStreamValues<T>(this: ReadableStream<T>): AsyncGenerator<T> {
  const reader = this.getReader();
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        finished = true;
        return;
      }
      yield value;
    }
  } finally {
    if (!finished) await reader.cancel().catch(() => undefined);
    reader.releaseLock();
  }
}

/** Adds stream iteration where the engine lacks it; a no-op elsewhere. */
export function installStreamIteration(proto: IterableStream = ReadableStream.prototype): void {
  if (typeof proto[Symbol.asyncIterator] === 'function') return;
  for (const key of ['values', Symbol.asyncIterator] as const) {
    Object.defineProperty(proto, key, {
      value: readableStreamValues,
      writable: true,
      configurable: true,
    });
  }
}
