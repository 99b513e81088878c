import { describe, expect, it } from 'vitest';
import { installStreamIteration, readableStreamValues } from './streamIteration';

function numbers(count: number, cancelled: string[] = []): ReadableStream<number> {
  let next = 0;
  return new ReadableStream<number>({
    pull(controller) {
      if (next < count) controller.enqueue(next++);
      else controller.close();
    },
    cancel() {
      cancelled.push('cancelled');
    },
  });
}

async function collect(iterable: AsyncIterable<number>, limit = Infinity): Promise<number[]> {
  const values: number[] = [];
  for await (const value of iterable) {
    values.push(value);
    if (values.length >= limit) break;
  }
  return values;
}

describe('stream iteration', () => {
  it('yields every chunk in order and leaves the stream unlocked', async () => {
    const stream = numbers(3);
    await expect(
      collect({
        [Symbol.asyncIterator]: () =>
          readableStreamValues.call<ReadableStream<number>, [], AsyncGenerator<number>>(stream),
      }),
    ).resolves.toEqual([0, 1, 2]);
    expect(stream.locked).toBe(false);
  });

  it('cancels the stream when the reader leaves early', async () => {
    const cancelled: string[] = [];
    const stream = numbers(10, cancelled);
    await collect(
      {
        [Symbol.asyncIterator]: () =>
          readableStreamValues.call<ReadableStream<number>, [], AsyncGenerator<number>>(stream),
      },
      2,
    );
    expect(cancelled).toEqual(['cancelled']);
  });

  it('installs itself only where iteration is missing', () => {
    const bare = {} as ReadableStream;
    installStreamIteration(bare);
    expect((bare as unknown as { values: unknown }).values).toBe(readableStreamValues);
    const native = { [Symbol.asyncIterator]: () => null } as unknown as ReadableStream;
    installStreamIteration(native);
    expect((native as unknown as { values?: unknown }).values).toBeUndefined();
  });
});
