import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IDLE_BEFORE_RESTART_MS, WorkerLife } from './workerLife';

describe('the renderer worker’s life', () => {
  let restart: ReturnType<typeof vi.fn<() => void>>;
  let life: WorkerLife;
  beforeEach(() => {
    vi.useFakeTimers();
    restart = vi.fn<() => void>();
    life = new WorkerLife(restart);
  });
  afterEach(() => vi.useRealTimers());

  const idle = async () => {
    await vi.advanceTimersByTimeAsync(IDLE_BEFORE_RESTART_MS);
  };

  it('replaces the worker once the last document is destroyed and the worker stayed idle', async () => {
    const endA = life.begin();
    const endB = life.begin();
    endA(Promise.resolve());
    await idle();
    expect(restart).not.toHaveBeenCalled();
    endB(Promise.resolve());
    endB(Promise.resolve());
    await idle();
    expect(restart).toHaveBeenCalledOnce();
  });

  it('waits for a destruction to be answered, failed or not, before ending the worker', async () => {
    let answer!: (value?: unknown) => void;
    const end = life.begin();
    end(new Promise((_, reject) => (answer = reject)));
    await idle();
    expect(restart).not.toHaveBeenCalled();
    answer(new Error('Worker was destroyed'));
    await idle();
    expect(restart).toHaveBeenCalledOnce();
  });

  it('keeps the worker for a document that starts loading before the idle time is out', async () => {
    life.begin()(Promise.resolve());
    await vi.advanceTimersByTimeAsync(IDLE_BEFORE_RESTART_MS / 2);
    const end = life.begin();
    await idle();
    expect(restart).not.toHaveBeenCalled();
    end(Promise.resolve());
    await idle();
    expect(restart).toHaveBeenCalledOnce();
  });

  it('ends a retired worker as soon as its last document’s destruction is answered', async () => {
    let answer!: (value?: unknown) => void;
    const endA = life.begin();
    const endB = life.begin();
    life.retire();
    endA(Promise.resolve());
    endB(new Promise((resolve) => (answer = resolve)));
    await vi.advanceTimersByTimeAsync(0);
    expect(restart).not.toHaveBeenCalled();
    answer();
    await vi.advanceTimersByTimeAsync(0);
    expect(restart).toHaveBeenCalledOnce();
  });

  it('ends a retired worker at once when it holds no document', async () => {
    life.begin()(Promise.resolve());
    await vi.advanceTimersByTimeAsync(0);
    life.retire();
    expect(restart).toHaveBeenCalledOnce();
    await idle();
    expect(restart).toHaveBeenCalledOnce();
  });
});
