import { Suspense, useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { readPlatformFont } from '../fonts/platformFonts';
import { warmUpPdf } from '../document/pdf';
import { setWindowsFontLoader } from '../fonts/windowsFontLoader';
import { useAppStore } from '../stores/appStore';
import { useWizardStore } from '../stores/wizardStore';
import { useTourTimer } from '../tour/useTourTimer';
import { dragOverStore } from './dragOver';
import { useFormToolRule } from './formToolRule';
import { registerOpenFeatures } from './openSteps';
import { registerPageLayers, warmUpPageLayers } from './pageLayers';
import { startUp } from './startup';
import { loadOneFrameApart } from '../ui/afterPaint';
import { preloadable } from '../ui/preloadable';
import { useThemeClass } from '../ui/theme';

// Every window reads the faces that saved PDFs embed through the host.
setWindowsFontLoader(readPlatformFont);
registerPageLayers();
registerOpenFeatures();

// The first render is a blank surface; the wizard and the workspace with its start page load beside the
// stored state's reads, so neither waits for the other.
const workspace = preloadable(() => import('../workspace/Workspace').then((m) => m.Workspace));
const setupWizard = preloadable(() => import('../wizard/SetupWizard').then((m) => m.SetupWizard));
const Workspace = workspace.Component;
const SetupWizard = setupWizard.Component;
// A load that fails here is tried again when the view is first shown.
for (const view of [workspace, setupWizard])
  view.preload().catch((error: unknown) => console.warn('A view did not load', error));

/** The application root: one per window. */
export function App() {
  const theme = useAppStore((state) => state.theme);
  const hydrated = useWizardStore((state) => state.hydrated);
  const wizardShown = useWizardStore(
    (state) => state.hydrated && (state.wizardOpen || !state.wizardDone),
  );
  const [ready, setReady] = useState(false);
  const dragOver = useStore(dragOverStore, (state) => state.over);
  useThemeClass(theme);
  useFormToolRule();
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
