// Page renders wait their turn here. Started all at once, the pages of the
// mounted window share the renderer's worker and the page in view comes last;
// in turn, nearest the current page first, it comes first, and a page that is
// scrolled past before its turn is never drawn at all.

interface Job {
  priority: () => number;
  run: () => void;
}

export class RenderQueue {
  private running = 0;
  private readonly waiting = new Set<Job>();
  private idlers: (() => void)[] = [];

  private readonly limit: number;

  constructor(limit: number) {
    this.limit = limit;
  }

  /**
   * Starts `start` once a slot is free, the waiting job with the lowest
   * priority (read when a slot frees) first; `start` gets the function that
   * frees its slot. Answers a function that withdraws the job: before it has
   * started it never starts, after it has started its slot is freed.
   */
  enqueue(priority: () => number, start: (finish: () => void) => void): () => void {
    let state: 'waiting' | 'running' | 'done' = 'waiting';
    const finish = () => {
      if (state !== 'running') return;
      state = 'done';
      this.running--;
      this.pump();
    };
    const job: Job = {
      priority,
      run: () => {
        state = 'running';
        this.running++;
        start(finish);
      },
    };
    this.waiting.add(job);
    this.pump();
    return () => {
      if (state === 'waiting') {
        state = 'done';
        this.waiting.delete(job);
      } else finish();
    };
  }

  /** Resolves once no render runs or waits (at once when none does). */
  idle(): Promise<void> {
    if (this.running === 0 && this.waiting.size === 0) return Promise.resolve();
    return new Promise((resolve) => this.idlers.push(resolve));
  }

  private pump(): void {
    while (this.running < this.limit && this.waiting.size > 0) {
      let next: Job | null = null;
      let best = Infinity;
      for (const job of this.waiting) {
        const priority = job.priority();
        if (next === null || priority < best) {
          next = job;
          best = priority;
        }
      }
      this.waiting.delete(next!);
      next!.run();
    }
    if (this.running === 0 && this.waiting.size === 0 && this.idlers.length > 0) {
      const idlers = this.idlers;
      this.idlers = [];
      for (const resolve of idlers) resolve();
    }
  }
}

/** The one queue of the window's page views: one render at a time, as the worker parses one page at a time. */
export const pageRenders = new RenderQueue(1);
