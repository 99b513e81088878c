// The renderer's worker keeps what it parsed and cached for every document it
// read in a heap of its own, which gives memory back only when the worker
// ends. The documents in it are counted from the start of their load to the
// end of their destruction; once none is left for a while, the worker is
// replaced by a fresh one, so closing every tab gives that memory back and
// the next document still finds a worker ready. A retired worker takes no new
// documents and ends as soon as its last one is destroyed.

/** How long the worker stays without documents before it is replaced: a tab opened just after the last closed reuses it. */
export const IDLE_BEFORE_RESTART_MS = 2000;

export class WorkerLife {
  private live = 0;
  private readonly ending = new Set<Promise<unknown>>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private retired = false;

  private readonly end: () => void;

  constructor(end: () => void) {
    this.end = end;
  }

  /** A document starts loading; the answer ends it, given the promise of its destruction. */
  begin(): (destroyed: Promise<unknown>) => void {
    this.live++;
    clearTimeout(this.timer);
    this.timer = undefined;
    let ended = false;
    return (destroyed) => {
      if (ended) return;
      ended = true;
      this.live--;
      // A worker ended before the document's destruction is answered would
      // leave the page's half of it (its fonts, its objects) held for good.
      const settled = destroyed.then(
        () => undefined,
        () => undefined,
      );
      this.ending.add(settled);
      void settled.then(() => {
        this.ending.delete(settled);
        this.restartWhenIdle();
      });
    };
  }

  /** No document comes to the worker any more: it ends once those in it are destroyed, without the idle wait. */
  retire(): void {
    this.retired = true;
    this.restartWhenIdle();
  }

  private idle(): boolean {
    return this.live === 0 && this.ending.size === 0;
  }

  private restartWhenIdle(): void {
    if (!this.idle()) return;
    clearTimeout(this.timer);
    this.timer = undefined;
    if (this.retired) {
      this.end();
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = undefined;
      if (this.idle()) this.end();
    }, IDLE_BEFORE_RESTART_MS);
  }
}
