// How many photo copies the page asks the host for at once: each is a decode on a job thread of its own (the
// host keeps twice as many threads as processors), so one per processor keeps every core busy.

export const COPIES_AT_ONCE = Math.max(
  2,
  Math.min(16, globalThis.navigator?.hardwareConcurrency || 4),
);
