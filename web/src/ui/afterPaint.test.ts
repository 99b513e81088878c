import { afterEach, describe, expect, it, vi } from 'vitest';
import { inFrameAfterNextPaint, loadOneFrameApart } from './afterPaint';

describe('loadOneFrameApart', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('starts each load after a painted frame of its own, and goes on past one that failed', async () => {
    const frames: (() => void)[] = [];
    vi.stubGlobal('requestAnimationFrame', (paint: () => void) => frames.push(paint));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const started: string[] = [];
    const load = (name: string, fails = false) => () => {
      started.push(name);
      return fails ? Promise.reject(new Error(name)) : Promise.resolve();
    };
    const paintFrame = async () => {
      frames.shift()?.();
      await new Promise((resolve) => setTimeout(resolve, 5));
    };

    const all = loadOneFrameApart([load('pdf'), load('panel', true), load('panes')]);
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(started).toEqual([]);
    await paintFrame();
    expect(started).toEqual(['pdf']);
    await paintFrame();
    expect(started).toEqual(['pdf', 'panel']);
    await paintFrame();
    await all;
    expect(started).toEqual(['pdf', 'panel', 'panes']);
    expect(warn).toHaveBeenCalledTimes(1);
  });
});

describe('inFrameAfterNextPaint', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('resolves only in the frame after the one being prepared, past its paint', async () => {
    const frames: (() => void)[] = [];
    vi.stubGlobal('requestAnimationFrame', (paint: () => void) => frames.push(paint));
    let resolved = false;
    void inFrameAfterNextPaint().then(() => (resolved = true));
    const frame = async () => {
      frames.shift()?.();
      await new Promise((resolve) => setTimeout(resolve, 5));
    };
    await frame();
    expect(resolved).toBe(false);
    await frame();
    expect(resolved).toBe(true);
  });
});
