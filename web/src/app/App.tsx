import { Suspense, useEffect, useState } from 'react';
import { askOnCloseRequested } from '../close/unsavedChanges';
import { readPlatformFont } from '../fonts/platformFonts';
import { warmUpPdf } from '../document/pdf';
import { setWindowsFontLoader } from '../fonts/windowsFontLoader';
import { installPasteHandler } from '../images/paste';
import { currentWindow, listen } from '../native';
import { useAppStore } from '../stores/appStore';
import { useWizardStore } from '../stores/wizardStore';
import { useTourTimer } from '../tour/useTourTimer';
import { ADOPT_TAB_EVENT, onAdoptTabEvent } from '../windows/adopt';
import { handleDroppedPaths } from './drops';
import { useFormToolRule } from './formToolRule';
import { handleWindowKey, isTextField } from './keyboard';
import { registerOpenFeatures } from './openSteps';
import { registerPageLayers, warmUpPageLayers } from './pageLayers';
import { handleLaunchArgs, secondLaunchArgs, type SingleInstancePayload } from './launchArgs';
import { isMainWindow, startUp } from './startup';
import { loadOneFrameApart } from '../ui/afterPaint';
import { preloadable } from '../ui/preloadable';
import { useThemeClass } from '../ui/theme';

// Every window reads the faces that saved PDFs embed through the host.
setWindowsFontLoader(readPlatformFont);
registerPageLayers();
registerOpenFeatures();

// The first render is a blank surface that only subscribes the window's listeners; the wizard and the
// workspace with its start page load beside the stored state's reads, so neither waits for the other.
const workspace = preloadable(() => import('../workspace/Workspace').then((m) => m.Workspace));
const setupWizard = preloadable(() => import('../wizard/SetupWizard').then((m) => m.SetupWizard));
const Workspace = workspace.Component;
const SetupWizard = setupWizard.Component;
// A load that fails here is tried again when the view is first shown.
for (const view of [workspace, setupWizard])
  view.preload().catch((error: unknown) => console.warn('A view did not load', error));

/** Subscribes while the root lives; a subscription that ends late is still removed. */
function useSubscription(subscribe: () => Promise<() => void>, label: string): void {
  useEffect(() => {
    let unsubscribe: (() => void) | null = null;
    let live = true;
    subscribe().then(
      (off) => {
        if (live) unsubscribe = off;
        else off();
      },
      (error: unknown) => console.error(`Could not listen for ${label}`, error),
    );
    return () => {
      live = false;
      unsubscribe?.();
    };
    // The subscriptions are fixed for the root's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

function useWindowListeners(setDragOver: (over: boolean) => void): void {
  useSubscription(() => currentWindow.onCloseRequested(askOnCloseRequested), 'close requests');
  useSubscription(
    () =>
      isMainWindow
        ? listen<SingleInstancePayload>('single-instance-open', (payload) => {
            void handleLaunchArgs(secondLaunchArgs(payload ?? {}));
          })
        : Promise.resolve(() => undefined),
    'second launches',
  );
  useSubscription(
    () => listen(ADOPT_TAB_EVENT, (payload) => void onAdoptTabEvent(payload)),
    'tab hand-offs',
  );
  useSubscription(
    () =>
      currentWindow.onDragDrop((event) => {
        setDragOver(event.type === 'enter');
        if (event.type === 'drop') handleDroppedPaths(event.paths);
      }),
    'file drops',
  );
  useEffect(() => {
    // The web view's own menu only where text is edited.
    const onContextMenu = (event: MouseEvent) => {
      if (!isTextField(event.target)) event.preventDefault();
    };
    const removePasteHandler = installPasteHandler();
    window.addEventListener('contextmenu', onContextMenu);
    window.addEventListener('keydown', handleWindowKey);
    return () => {
      removePasteHandler();
      window.removeEventListener('contextmenu', onContextMenu);
      window.removeEventListener('keydown', handleWindowKey);
    };
  }, []);
}

/** The application root: one per window. */
export function App() {
  const theme = useAppStore((state) => state.theme);
  const hydrated = useWizardStore((state) => state.hydrated);
  const wizardShown = useWizardStore(
    (state) => state.hydrated && (state.wizardOpen || !state.wizardDone),
  );
  const [ready, setReady] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  useThemeClass(theme);
  useFormToolRule();
  useWindowListeners(setDragOver);
  useTourTimer(wizardShown);

  useEffect(() => {
    void startUp(() => setReady(true));
  }, []);
  // pdf.js with its worker, and the document view's code, load while the start page shows, once it has
  // been painted, in the order an opening document needs them.
  useEffect(() => {
    if (!ready) return;
    void loadOneFrameApart([
      warmUpPdf,
      () => import('../workspace/Workspace').then((m) => m.warmUpDocumentView()),
      warmUpPageLayers,
    ]);
  }, [ready]);

  const blank = <div className="h-full bg-surface-1" />;
  if (!ready || !hydrated) return blank;
  return (
    <Suspense fallback={blank}>
      {wizardShown ? <SetupWizard /> : <Workspace dragOver={dragOver} />}
    </Suspense>
  );
}
