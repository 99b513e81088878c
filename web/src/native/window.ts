// Windows of the program: queries and actions through the window plug-in, and
// the window events that the host sends to this window.

import { listen, type UnlistenFn } from './events';
import { invoke } from './invoke';

declare global {
  // Injected by the host before any page script runs: "main" or "doc-<uuid>".
  var __KORVENAST_LABEL__: string | undefined;
}

/** Physical pixels. */
export interface PhysicalPosition {
  x: number;
  y: number;
}

/** Physical pixels. */
export interface PhysicalSize {
  width: number;
  height: number;
}

function currentLabel(): string {
  const label = globalThis.__KORVENAST_LABEL__;
  if (typeof label === 'string') return label;
  if (import.meta.env.MODE === 'test') return 'main';
  throw new Error('The host did not give this window its label');
}

/** A window of the program, addressed by label; without one, the calling window. */
export class NativeWindow {
  readonly #label: string | undefined;

  constructor(label?: string) {
    this.#label = label;
  }

  get label(): string {
    return this.#label ?? currentLabel();
  }

  #call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(
      `plugin:window|${command}`,
      this.#label === undefined ? args : { ...args, label: this.#label },
    );
  }

  innerPosition(): Promise<PhysicalPosition> {
    return this.#call('inner_position');
  }

  outerPosition(): Promise<PhysicalPosition> {
    return this.#call('outer_position');
  }

  innerSize(): Promise<PhysicalSize> {
    return this.#call('inner_size');
  }

  outerSize(): Promise<PhysicalSize> {
    return this.#call('outer_size');
  }

  scaleFactor(): Promise<number> {
    return this.#call('scale_factor');
  }

  /** The pointer's position on the screen. */
  cursorPosition(): Promise<PhysicalPosition> {
    return this.#call('cursor_position');
  }

  isMinimized(): Promise<boolean> {
    return this.#call('is_minimized');
  }

  isFocused(): Promise<boolean> {
    return this.#call('is_focused');
  }

  isVisible(): Promise<boolean> {
    return this.#call('is_visible');
  }

  title(): Promise<string> {
    return this.#call('title');
  }

  async unminimize(): Promise<void> {
    await this.#call('unminimize');
  }

  async setFocus(): Promise<void> {
    await this.#call('set_focus');
  }

  async setTitle(title: string): Promise<void> {
    await this.#call('set_title', { title });
  }

  /** Asks to close: the window's close-requested listeners may keep it open. */
  async close(): Promise<void> {
    await this.#call('close');
  }

  /** Closes at once, without a close-requested event. */
  async destroy(): Promise<void> {
    await this.#call('destroy');
  }
}

export interface CloseRequestedEvent {
  /** Keeps the window open. */
  preventDefault(): void;
  readonly defaultPrevented: boolean;
}

export type CloseRequestedHandler = (event: CloseRequestedEvent) => void | Promise<void>;

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: PhysicalPosition }
  | { type: 'leave' }
  | { type: 'drop'; paths: string[]; position: PhysicalPosition };

interface DragPayload {
  paths: string[];
  position: PhysicalPosition;
}

const closeHandlers = new Set<CloseRequestedHandler>();
let closeSubscription: Promise<UnlistenFn> | null = null;

// Every handler has its say (in order, each awaited) before the window goes;
// one that prevents the close keeps it open.
async function handleCloseRequested(): Promise<void> {
  let prevented = false;
  const event: CloseRequestedEvent = {
    preventDefault: () => {
      prevented = true;
    },
    get defaultPrevented() {
      return prevented;
    },
  };
  for (const handler of [...closeHandlers]) {
    try {
      await handler(event);
    } catch (error) {
      console.error('Close-requested handler failed', error);
    }
  }
  if (!prevented) await currentWindow.destroy();
}

function onCloseRequestedEvent(): void {
  handleCloseRequested().catch((error: unknown) => {
    console.error('Closing the window failed', error);
  });
}

class CurrentWindow extends NativeWindow {
  /**
   * Runs `handler` when the user asks to close this window. The window closes
   * after all handlers ran, unless one of them called `preventDefault()`.
   */
  async onCloseRequested(handler: CloseRequestedHandler): Promise<UnlistenFn> {
    const entry: CloseRequestedHandler = (event) => handler(event);
    closeHandlers.add(entry);
    closeSubscription ??= listen('window:close-requested', onCloseRequestedEvent);
    const subscription = closeSubscription;
    try {
      await subscription;
    } catch (error) {
      closeHandlers.delete(entry);
      if (closeSubscription === subscription) closeSubscription = null;
      throw error;
    }

    let removed = false;
    return () => {
      if (removed) return;
      removed = true;
      closeHandlers.delete(entry);
      if (closeHandlers.size === 0 && closeSubscription === subscription) {
        closeSubscription = null;
        void subscription.then((unlisten) => unlisten());
      }
    };
  }

  /** Files dragged from the system over this window, and dropped on it. */
  async onDragDrop(handler: (event: DragDropEvent) => void): Promise<UnlistenFn> {
    const results = await Promise.allSettled([
      listen<DragPayload>('window:drag-enter', ({ paths, position }) =>
        handler({ type: 'enter', paths, position }),
      ),
      listen('window:drag-leave', () => handler({ type: 'leave' })),
      listen<DragPayload>('window:drop', ({ paths, position }) =>
        handler({ type: 'drop', paths, position }),
      ),
    ]);
    const unlistens = results.flatMap((result) =>
      result.status === 'fulfilled' ? [result.value] : [],
    );
    const unlistenAll: UnlistenFn = () => unlistens.forEach((unlisten) => unlisten());
    const failure = results.find(
      (result): result is PromiseRejectedResult => result.status === 'rejected',
    );
    if (failure) {
      unlistenAll();
      throw failure.reason;
    }
    return unlistenAll;
  }
}

/** The window this page runs in. */
export const currentWindow = new CurrentWindow();

/** Every open window of the program. */
export async function getAllWindows(): Promise<NativeWindow[]> {
  const labels = await invoke<string[]>('plugin:window|get_all_windows');
  return labels.map((label) => new NativeWindow(label));
}

export interface WebviewWindowOptions {
  label: string;
  /** The page address inside the program's origin, e.g. "/?handoff=…". */
  url: string;
  title: string;
  /** Logical pixels, as are the minimums and the position. */
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
  x?: number;
  y?: number;
}

/** Tells the host the paths of the documents this window has open, to open again if its page is lost. */
export async function setOpenFiles(paths: readonly string[]): Promise<void> {
  await invoke('plugin:webview|set_open_files', { paths });
}

/** Why this window's page was started again and what was open then; the raw record, null on a plain start. */
export function takePageRecovery(): Promise<unknown> {
  return invoke<unknown>('plugin:webview|take_recovery');
}

/** Opens a new window of the program; resolves once it exists. */
export async function createWebviewWindow(options: WebviewWindowOptions): Promise<void> {
  await invoke('plugin:webview|create_webview_window', { ...options });
}
