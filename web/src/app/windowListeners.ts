// The window's listeners, subscribed by the first script before React and the
// stores load, so the host's events reach the page and the window's keys are
// its own from the start. Each listener settles at the event what must be
// settled there (a key's or a paste's default, the drop highlight) and loads
// the code that carries the action out when first needed.

import { pastedPicture } from '../images/paste';
import { currentWindow, listen } from '../native';
import { ADOPT_TAB_EVENT } from '../windows/handoff';
import { isMainWindow } from '../windows/windowRole';
import { dragOverStore } from './dragOver';
import { isTextField, keyCommand } from './keyCommands';
import type { SingleInstancePayload } from './launchArgs';

/** Runs `run` with a module loaded on demand; a failure of either is logged under `label`. */
function withLoaded<M>(load: () => Promise<M>, run: (module: M) => unknown, label: string): void {
  load()
    .then(run)
    .catch((error: unknown) => console.error(`${label} failed`, error));
}

function onKeyDown(event: KeyboardEvent): void {
  const command = keyCommand(event, isTextField(event.target));
  if (command === null) return;
  // Escape is the one command that keeps the key's default.
  if (command !== 'escape') event.preventDefault();
  withLoaded(
    () => import('./keyboard'),
    (m) => m.runKeyCommand(command),
    `The key ${command}`,
  );
}

function onPaste(event: ClipboardEvent): void {
  const picture = pastedPicture(event);
  if (!picture) return;
  event.preventDefault();
  withLoaded(
    () => import('../images/pastedImage'),
    (m) => m.placePasted(picture),
    'Paste',
  );
}

// The web view's own menu only where text is edited.
function onContextMenu(event: MouseEvent): void {
  if (!isTextField(event.target)) event.preventDefault();
}

function subscribe(subscription: Promise<unknown>, label: string): void {
  subscription.catch((error: unknown) => console.error(`Could not listen for ${label}`, error));
}

/** Subscribes the window's listeners for the page's life. */
export function subscribeWindowListeners(): void {
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('paste', onPaste);
  window.addEventListener('contextmenu', onContextMenu);
  subscribe(
    currentWindow.onCloseRequested(async (event) =>
      (await import('../close/unsavedChanges')).askOnCloseRequested(event),
    ),
    'close requests',
  );
  if (isMainWindow) {
    subscribe(
      listen<SingleInstancePayload>('single-instance-open', (payload) =>
        withLoaded(
          () => import('./launchArgs'),
          (m) => m.handleLaunchArgs(m.secondLaunchArgs(payload ?? {})),
          'A second launch',
        ),
      ),
      'second launches',
    );
  }
  subscribe(
    listen(ADOPT_TAB_EVENT, (payload) =>
      withLoaded(
        () => import('../windows/adopt'),
        (m) => m.onAdoptTabEvent(payload),
        'A tab hand-off',
      ),
    ),
    'tab hand-offs',
  );
  subscribe(
    currentWindow.onDragDrop((event) => {
      dragOverStore.setState({ over: event.type === 'enter' });
      if (event.type === 'drop') {
        const { paths } = event;
        withLoaded(
          () => import('./drops'),
          (m) => m.handleDroppedPaths(paths),
          'A drop',
        );
      }
    }),
    'file drops',
  );
}
