// Events between the host and the page. The host delivers every event by
// calling the dispatcher installed below; listeners live here in the page.
// The host is told about each event name once (first listener) and again when
// its last listener goes, because it holds events until the page first
// subscribes and uses the subscriptions to know what the page handles.

import { invoke } from './invoke';

export type EventHandler<T = unknown> = (payload: T) => void;
export type UnlistenFn = () => void;

interface Dispatcher {
  event(name: string, payload: unknown): void;
}

declare global {
  var __KORVENAST_BRIDGE__: Dispatcher | undefined;
}

const handlersByName = new Map<string, Set<EventHandler>>();
// Names the host has confirmed a subscription for.
const subscribedNames = new Set<string>();
// One queue of host calls per name, so a listen and a following unlisten of the
// same name reach the host in the order they were made.
const hostSync = new Map<string, Promise<void>>();

function dispatch(name: string, payload: unknown): void {
  const handlers = handlersByName.get(name);
  if (!handlers) return;
  for (const handler of [...handlers]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`Listener of ${name} failed`, error);
    }
  }
}

globalThis.__KORVENAST_BRIDGE__ = { event: dispatch };

/** Brings the host's subscription for `name` in line with the page's listeners. */
function syncWithHost(name: string): Promise<void> {
  const previous = hostSync.get(name) ?? Promise.resolve();
  const next = previous
    .catch(() => undefined)
    .then(async () => {
      const wanted = (handlersByName.get(name)?.size ?? 0) > 0;
      if (wanted && !subscribedNames.has(name)) {
        await invoke('plugin:event|listen', { event: name });
        subscribedNames.add(name);
      } else if (!wanted && subscribedNames.has(name)) {
        await invoke('plugin:event|unlisten', { event: name });
        subscribedNames.delete(name);
      }
    });
  hostSync.set(name, next);
  void next
    .catch(() => undefined)
    .then(() => {
      if (hostSync.get(name) === next) hostSync.delete(name);
    });
  return next;
}

/**
 * Adds a listener for an event name. Resolves with its remover once the host
 * holds the subscription; rejects (and drops the listener) when it could not.
 */
export async function listen<T = unknown>(
  name: string,
  handler: EventHandler<T>,
): Promise<UnlistenFn> {
  let handlers = handlersByName.get(name);
  if (!handlers) {
    handlers = new Set();
    handlersByName.set(name, handlers);
  }
  // A wrapper per call, so the same function can be registered twice and
  // removed once per registration.
  const entry: EventHandler = (payload) => handler(payload as T);
  handlers.add(entry);
  const ownSet = handlers;

  let removed = false;
  const unlisten: UnlistenFn = () => {
    if (removed) return;
    removed = true;
    ownSet.delete(entry);
    if (ownSet.size === 0 && handlersByName.get(name) === ownSet) handlersByName.delete(name);
    syncWithHost(name).catch((error: unknown) => {
      console.error(`Unlisten of ${name} failed`, error);
    });
  };

  try {
    await syncWithHost(name);
  } catch (error) {
    unlisten();
    throw error;
  }
  return unlisten;
}

/** Sends an event to every window of the program. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event, payload: payload ?? null });
}

/** Sends an event to the window with the given label. */
export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit_to', { target, event, payload: payload ?? null });
}
