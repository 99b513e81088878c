// The draft of one page's tool in a store of its own: only what draws the
// draft subscribes to it, so a stroke's moves redraw the draft and not the
// page's overlay. Pointer moves come faster than frames: a changing draft
// is shown once a frame, while its start and its end are shown at once.

import { useSyncExternalStore } from 'react';
import type { Draft } from './drafts';

export interface DraftStore {
  /** The draft as the tool last set it, for the tool's own steps. */
  latest: () => Draft | null;
  set: (next: Draft | null) => void;
  /** The draft as drawn: at most a frame behind the latest. */
  shown: () => Draft | null;
  subscribe: (listener: () => void) => () => void;
  /** Drops a frame still to come. */
  cancel: () => void;
}

export function createDraftStore(): DraftStore {
  let latest: Draft | null = null;
  let shown: Draft | null = null;
  let frame: number | null = null;
  const listeners = new Set<() => void>();
  const cancel = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
  };
  const show = () => {
    frame = null;
    if (shown === latest) return;
    shown = latest;
    for (const listener of listeners) listener();
  };
  return {
    latest: () => latest,
    shown: () => shown,
    set: (next) => {
      const started = latest === null;
      latest = next;
      if (next === null || started) {
        cancel();
        show();
        return;
      }
      frame ??= requestAnimationFrame(show);
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    cancel,
  };
}

/** What a component shows of the drawn draft; it renders again only when that changes. */
export function useShownDraft<T>(store: DraftStore, select: (draft: Draft | null) => T): T {
  return useSyncExternalStore(store.subscribe, () => select(store.shown()));
}
