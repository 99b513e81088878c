import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDraftStore } from './draftStore';
import type { Draft } from './drafts';

const draft = (n: number) => ({ annot: { id: `d${n}` } }) as unknown as Draft;

describe('a page tool draft store', () => {
  let frames: (() => void)[];
  const nextFrame = () => frames.splice(0).forEach((paint) => paint());

  beforeEach(() => {
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (paint: () => void) => frames.push(paint));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => {
      frames[id - 1] = () => undefined;
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it('shows a start and an end at once, and the moves between once a frame', () => {
    const store = createDraftStore();
    const heard = vi.fn();
    store.subscribe(heard);
    store.set(draft(1));
    expect([store.shown(), heard.mock.calls.length]).toEqual([draft(1), 1]);
    store.set(draft(2));
    store.set(draft(3));
    // The tool reads its latest draft before the frame comes.
    expect([store.latest(), store.shown()]).toEqual([draft(3), draft(1)]);
    nextFrame();
    expect([store.shown(), heard.mock.calls.length]).toEqual([draft(3), 2]);
    store.set(draft(4));
    store.set(null);
    expect([store.shown(), heard.mock.calls.length]).toEqual([null, 3]);
    // The frame asked for the last move draws nothing back.
    nextFrame();
    expect([store.shown(), heard.mock.calls.length]).toEqual([null, 3]);
  });
});
