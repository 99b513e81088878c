// Starts the writer worker. Its entry is named by the application root, which
// serves the operations of features above the documents too.

let start: (() => Worker) | null = null;

export function setWriterEntry(next: () => Worker): void {
  start = next;
}

export function spawnWriter(): Worker {
  if (!start) throw new Error('The PDF writer is not available here');
  return start();
}
