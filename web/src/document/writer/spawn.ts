// Starts the writer worker: a module worker from the page's own origin, so it
// shares the page's chunks (pdf-lib, fontkit) and its policy.

export function spawnWriter(): Worker {
  return new Worker(new URL('./writer.worker.ts', import.meta.url), {
    type: 'module',
    name: 'pdf writer',
  });
}
