// Documents the worker keeps parsed between requests (merge sources while the
// dialog is open, a tab's page-edit document), known to the page by handle.

let heldInAll = 0;

/** Whether any holder of the worker still keeps a document: a worker keeping none can be ended. */
export function holdsAny(): boolean {
  return heldInAll > 0;
}

export class Holder<T> {
  private readonly held = new Map<number, T>();
  private next = 1;

  private readonly goneMessage: string;

  constructor(goneMessage: string) {
    this.goneMessage = goneMessage;
  }

  hold(value: T): number {
    const handle = this.next++;
    this.held.set(handle, value);
    heldInAll++;
    return handle;
  }

  get(handle: number): T {
    const value = this.held.get(handle);
    if (value === undefined) throw new Error(this.goneMessage);
    return value;
  }

  release(handles: readonly number[]): void {
    for (const handle of handles) if (this.held.delete(handle)) heldInAll--;
  }
}
