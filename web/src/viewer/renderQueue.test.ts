import { afterEach, describe, expect, it } from 'vitest';
import {
  forgetView,
  pagePriority,
  pageRenders,
  RenderQueue,
  showPages,
  thumbnailPriority,
  type RenderJob,
} from './renderQueue';

describe('RenderQueue', () => {
  const setUp = (limit: number) => {
    const queue = new RenderQueue(limit);
    const log: string[] = [];
    const done = new Map<string, () => void>();
    const priority = new Map<string, number | null>();
    const add = (name: string, value: number | null) => {
      priority.set(name, value);
      const job: RenderJob = {
        priority: () => priority.get(name)!,
        run: (finish) => {
          log.push(name);
          done.set(name, finish);
        },
        abort: () => log.push(`stop ${name}`),
      };
      return queue.enqueue(job);
    };
    return { queue, add, log, finish: (name: string) => done.get(name)!(), priority };
  };

  it('runs up to its limit, then the best waiting job as each slot frees', () => {
    const { add, log, finish, priority } = setUp(1);
    add('p1', 0);
    add('p3', 2);
    add('p2', 1);
    expect(log).toEqual(['p1']);
    // The reader moved on: priorities are read when the slot frees.
    priority.set('p3', 0);
    finish('p1');
    expect(log).toEqual(['p1', 'p3']);
    finish('p3');
    finish('p3'); // a second finish frees nothing more
    expect(log).toEqual(['p1', 'p3', 'p2']);
  });

  it('never starts a withdrawn job, and a withdrawn running job keeps its slot until it is done', () => {
    const { add, log, finish } = setUp(1);
    const first = add('p1', 0);
    const second = add('p2', 1);
    add('p3', 2);
    second();
    first();
    expect(log).toEqual(['p1']);
    finish('p1');
    expect(log).toEqual(['p1', 'p3']);
  });

  it('keeps unwanted jobs waiting, asks a running one the view left to stop and runs it again when it comes back', () => {
    const { queue, add, log, finish, priority } = setUp(1);
    add('passed', null);
    add('p1', 0);
    add('p2', 1);
    expect(log).toEqual(['p1']);
    priority.set('p1', null);
    queue.reassess();
    queue.reassess(); // asked once only
    // The worker is busy with p1 until it ends.
    expect(log).toEqual(['p1', 'stop p1']);
    finish('p1');
    finish('p1'); // a second finish frees nothing more
    expect(log).toEqual(['p1', 'stop p1', 'p2']);
    priority.set('p1', 0);
    queue.reassess();
    finish('p2');
    expect(log).toEqual(['p1', 'stop p1', 'p2', 'p1']);
  });

  it('tells when the last wanted render has finished', async () => {
    const { queue, add, finish } = setUp(1);
    await expect(queue.idle()).resolves.toBeUndefined();
    add('p1', 0);
    const withdrawn = add('p2', 1);
    add('far', null);
    let idle = false;
    void queue.idle().then(() => (idle = true));
    withdrawn();
    finish('p1');
    await Promise.resolve();
    expect(idle).toBe(true);
  });
});

describe('render priorities', () => {
  afterEach(() => forgetView('t'));
  const show = (first: number, last: number) => showPages('t', () => [first, last]);

  it('puts the pages in view first, then their neighbours, and drops pages beyond them', () => {
    show(10, 11);
    expect([9, 10, 11, 12, 13, 14].map((p) => pagePriority('t', p))).toEqual([1, 0, 0, 1, 2, null]);
    expect(pagePriority('t', 7)).toBeNull();
  });

  it('puts every thumbnail after every page', () => {
    show(10, 10);
    expect(thumbnailPriority('t', 10)).toBeGreaterThan(pagePriority('t', 12)!);
    expect(thumbnailPriority('t', 11)).toBeLessThan(thumbnailPriority('t', 40));
  });

  // The view moves before its scroll event tells the queue: the next pick follows where it is now.
  it.each([
    { name: 'the view stayed', now: [1, 1], next: [2] },
    { name: 'the view jumped ahead', now: [40, 40], next: [40] },
    { name: 'the view is between', now: [3, 3], next: [3] },
    { name: 'the view left every page', now: [100, 101], next: [] },
  ] as const)('picks by the view as it is now: $name', async ({ now, next }) => {
    let shown: readonly [number, number] = [1, 1];
    showPages('t', () => shown);
    const started: number[] = [];
    const finish = new Map<number, () => void>();
    const withdraw = [1, 2, 3, 40, 41].map((page) =>
      pageRenders.enqueue({
        priority: () => pagePriority('t', page),
        run: (done) => {
          started.push(page);
          finish.set(page, done);
        },
        abort: () => undefined,
      }),
    );
    expect(started).toEqual([1]);
    shown = now;
    // The render ends in a later task, as the worker's answers do.
    await Promise.resolve();
    finish.get(1)!();
    expect(started.slice(1)).toEqual(next);
    for (const end of withdraw) end();
    for (const page of next) finish.get(page)!();
  });
});
