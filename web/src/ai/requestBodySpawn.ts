// Starts the request-body worker, a module worker from the page's own origin.

export function spawnRequestBodyWorker(): Worker {
  return new Worker(new URL('./requestBody.worker.ts', import.meta.url), {
    type: 'module',
    name: 'assistant request bodies',
  });
}
