// Page renders wait their turn here. Started all at once, the pages of the
// mounted window share the renderer's worker and the page in view comes last;
// in turn, the pages in view first, then their neighbours, then thumbnails,
// they come when they are wanted, and a page that is scrolled past is dropped
// or stopped as soon as the view moves, before the view's components catch up.

export interface RenderJob {
  /** Lower runs first; null while the job is not wanted. Read whenever the queue picks. */
  priority(): number | null;
  /** Starts the work; `done` frees the slot, and must come however the work ends. */
  run(done: () => void): void;
  /** Asks a running job that is no longer wanted to stop; it still calls `done`. */
  abort(): void;
}

interface Running {
  /** After `done`: back to waiting (stopped because the view left it) or gone (withdrawn). */
  then: 'finish' | 'wait';
}

export class RenderQueue {
  private readonly waiting = new Set<RenderJob>();
  private readonly running = new Map<RenderJob, Running>();
  private idlers: (() => void)[] = [];

  private readonly limit: number;

  constructor(limit: number) {
    this.limit = limit;
  }

  /**
   * Runs the job once a slot is free and no wanted job comes before it; a job
   * that is not wanted waits without running. Answers a function that
   * withdraws the job: before it has started it never starts; a running job
   * keeps its slot until it is done, as the worker is busy with it until then.
   */
  enqueue(job: RenderJob): () => void {
    this.waiting.add(job);
    this.pump();
    return () => {
      const running = this.running.get(job);
      if (running) running.then = 'finish';
      else if (this.waiting.delete(job)) this.pump();
    };
  }

  /** Asks the running jobs that are no longer wanted to stop and starts the best waiting ones; call when the view moves. */
  reassess(): void {
    for (const [job, running] of this.running) {
      if (running.then === 'wait' || job.priority() !== null) continue;
      running.then = 'wait';
      job.abort();
    }
    this.pump();
  }

  /** Resolves once no render runs and none that is wanted waits (at once when none does). */
  idle(): Promise<void> {
    if (this.isIdle()) return Promise.resolve();
    return new Promise((resolve) => this.idlers.push(resolve));
  }

  private isIdle(): boolean {
    return this.running.size === 0 && [...this.waiting].every((job) => job.priority() === null);
  }

  private pump(): void {
    while (this.running.size < this.limit) {
      let next: RenderJob | null = null;
      let best = Infinity;
      for (const job of this.waiting) {
        const priority = job.priority();
        if (priority !== null && (next === null || priority < best)) {
          next = job;
          best = priority;
        }
      }
      if (!next) break;
      this.start(next);
    }
    if (this.idlers.length > 0 && this.isIdle()) {
      const idlers = this.idlers;
      this.idlers = [];
      for (const resolve of idlers) resolve();
    }
  }

  private start(job: RenderJob): void {
    this.waiting.delete(job);
    const running: Running = { then: 'finish' };
    this.running.set(job, running);
    let ended = false;
    job.run(() => {
      if (ended) return;
      ended = true;
      this.running.delete(job);
      if (running.then === 'wait') this.waiting.add(job);
      this.pump();
    });
  }
}

/**
 * The one queue of the window's page and thumbnail renders: one at a time, as
 * the renderer's one worker parses one page at a time.
 */
export const pageRenders = new RenderQueue(1);

/**
 * Settles once the renders the views want are done, for reading a whole
 * document that would hold them up in the worker. Waits a turn first, so a
 * view mounting in the same update has asked for its pages.
 */
export async function afterWantedRenders(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
  await pageRenders.idle();
}

/** Pages this far beyond the visible ones are still drawn, so the next page is ready before it shows. */
export const NEIGHBOURS = 2;
/** Thumbnails come after every page of the view. */
const THUMBNAIL_PRIORITY = 1_000_000;

/** The first and last page (from 1) a tab's view shows now. */
export type ShownPages = () => readonly [number, number];

// Each tab's view as it is now, read whenever the queue picks or a render is
// about to draw: the view's scroll event comes a frame after the scroll itself,
// and a long frame of a fast scroll moves the view many pages meanwhile. One
// read serves the rest of the task, so the page views mounting in one update
// do not each make the engine lay out the page again.
const views = new Map<string, { read: ShownPages; now: readonly [number, number] | null }>();

function shownNow(tabId: string): readonly [number, number] | null {
  const view = views.get(tabId);
  if (!view) return null;
  if (!view.now) {
    view.now = view.read();
    queueMicrotask(() => (view.now = null));
  }
  return view.now;
}

/** How far the page lies from the pages in view: 0 when it is in view. */
function distanceFromView(tabId: string, pageNumber: number): number {
  const shown = shownNow(tabId);
  if (!shown) return 0;
  const [first, last] = shown;
  if (pageNumber < first) return first - pageNumber;
  if (pageNumber > last) return pageNumber - last;
  return 0;
}

/** The view of the tab shows the pages `read` answers: renders of pages it has left behind stop. */
export function showPages(tabId: string, read: ShownPages): void {
  views.set(tabId, { read, now: null });
  pageRenders.reassess();
}

export function forgetView(tabId: string): void {
  views.delete(tabId);
}

/** A page render's priority: the pages in view first, then the nearest neighbours; null beyond them. */
export function pagePriority(tabId: string, pageNumber: number): number | null {
  const distance = distanceFromView(tabId, pageNumber);
  return distance <= NEIGHBOURS ? distance : null;
}

/** A thumbnail's priority: after every page, nearest the view first. */
export function thumbnailPriority(tabId: string, pageNumber: number): number {
  return THUMBNAIL_PRIORITY + distanceFromView(tabId, pageNumber);
}
