import { beforeEach, describe, expect, it, vi } from 'vitest';
import { matchPattern } from './patternMatch';

describe('matchPattern', () => {
  it.each([
    ['^[A-Z]{2}-\\d{4}$', 'AB-1234', 'pass'],
    ['^[A-Z]{2}-\\d{4}$', 'AB-123', 'fail'],
    ['\\d', 'unit 4', 'pass'],
    ['(', 'anything', 'invalid'],
    ['^x$', '', 'pass'],
  ])('%s on %j: %s', (pattern, text, verdict) => expect(matchPattern(pattern, text)).toBe(verdict));
});

/** A worker that answers as the real one, or never when `stuck`. */
class FakeWorker {
  static stuck = false;
  static made = 0;
  onmessage: ((event: MessageEvent) => void) | null = null;
  terminated = false;
  constructor() {
    FakeWorker.made++;
  }
  postMessage({ pattern, text }: { pattern: string; text: string }) {
    if (FakeWorker.stuck) return;
    queueMicrotask(() => this.onmessage?.({ data: matchPattern(pattern, text) } as MessageEvent));
  }
  terminate() {
    this.terminated = true;
  }
}

describe('passesPattern', () => {
  beforeEach(() => {
    vi.resetModules();
    FakeWorker.stuck = false;
    FakeWorker.made = 0;
    vi.stubGlobal('Worker', FakeWorker);
  });

  it('lets a pattern that takes too long pass everything, tells once, and starts a fresh worker', async () => {
    vi.useFakeTimers();
    const { passesPattern, PATTERN_TIME_LIMIT_MS } = await import('./patternCheck');
    const { useAppStore } = await import('../stores/appStore');
    const toast = vi.spyOn(useAppStore.getState(), 'showToast');
    FakeWorker.stuck = true;
    const slow = passesPattern('^(a+)+$', 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!');
    await vi.advanceTimersByTimeAsync(PATTERN_TIME_LIMIT_MS);
    expect(await slow).toBe(true);
    const again = passesPattern('^(a+)+$', 'aaaa!');
    await vi.advanceTimersByTimeAsync(PATTERN_TIME_LIMIT_MS);
    expect(await again).toBe(true);
    expect(toast).toHaveBeenCalledTimes(1);

    FakeWorker.stuck = false;
    expect(await passesPattern('^\\d+$', 'x')).toBe(false);
    expect(FakeWorker.made).toBe(3);
    vi.useRealTimers();
  });
});
