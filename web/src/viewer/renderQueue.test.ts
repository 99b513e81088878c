import { describe, expect, it } from 'vitest';
import { RenderQueue } from './renderQueue';

describe('RenderQueue', () => {
  const setUp = (limit: number) => {
    const queue = new RenderQueue(limit);
    const started: string[] = [];
    const finishers = new Map<string, () => void>();
    const distance = new Map<string, number>();
    const add = (name: string, priority: number) => {
      distance.set(name, priority);
      return queue.enqueue(
        () => distance.get(name)!,
        (finish) => {
          started.push(name);
          finishers.set(name, finish);
        },
      );
    };
    return { queue, add, started, finish: (name: string) => finishers.get(name)!(), distance };
  };

  it('runs up to its limit, then the nearest waiting job as each slot frees', () => {
    const { add, started, finish, distance } = setUp(1);
    add('p1', 0);
    add('p3', 2);
    add('p2', 1);
    expect(started).toEqual(['p1']);
    // The reader moved on: priorities are read when the slot frees.
    distance.set('p3', 0);
    finish('p1');
    expect(started).toEqual(['p1', 'p3']);
    finish('p3');
    finish('p3'); // a second finish frees nothing more
    expect(started).toEqual(['p1', 'p3', 'p2']);
  });

  it('never starts a withdrawn job, and a withdrawn running job frees its slot', () => {
    const { add, started } = setUp(1);
    const first = add('p1', 0);
    const second = add('p2', 1);
    add('p3', 2);
    second();
    first();
    expect(started).toEqual(['p1', 'p3']);
  });

  it('tells when the last render has finished', async () => {
    const { queue, add, finish } = setUp(1);
    await expect(queue.idle()).resolves.toBeUndefined();
    add('p1', 0);
    const withdrawn = add('p2', 1);
    let idle = false;
    void queue.idle().then(() => (idle = true));
    withdrawn();
    finish('p1');
    await Promise.resolve();
    expect(idle).toBe(true);
  });
});
