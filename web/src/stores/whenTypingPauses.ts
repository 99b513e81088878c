// A record the user edits key by key is written once typing pauses rather
// than through the host on every key; what still waits is written at once
// when its dialog closes.

export const TYPING_PAUSE_MS = 400;

export interface PausedWrite<T> {
  /** Writes the value once no other comes for a moment; a later value replaces it. */
  schedule(value: T): void;
  /** Writes the waiting value now, if there is one. */
  flush(): void;
  /** True while a value waits to be written. */
  readonly pending: boolean;
}

export function whenTypingPauses<T>(write: (value: T) => void): PausedWrite<T> {
  let waiting: { value: T } | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const flush = () => {
    clearTimeout(timer);
    if (!waiting) return;
    const { value } = waiting;
    waiting = null;
    write(value);
  };
  return {
    schedule(value) {
      waiting = { value };
      clearTimeout(timer);
      timer = setTimeout(flush, TYPING_PAUSE_MS);
    },
    flush,
    get pending() {
      return waiting !== null;
    },
  };
}
