import { useEffect, useState } from 'react';
import { MainLayout } from './MainLayout';
import { startUp } from './startup';
import { readPlatformFont } from '../fonts/platformFonts';
import { setWindowsFontLoader } from '../fonts/windowsFontLoader';
import { useAppStore } from '../stores/appStore';
import { useThemeClass } from './theme';

// Every window reads the faces that saved PDFs embed through the host.
setWindowsFontLoader(readPlatformFont);

/** The application root: one per window. */
export function App() {
  const theme = useAppStore((state) => state.theme);
  useThemeClass(theme);
  const ready = useStartupDone();

  if (!ready) return <div className="h-full bg-surface-1" />;
  return <MainLayout theme={theme} />;
}

function useStartupDone(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let mounted = true;
    void startUp().then(() => {
      if (mounted) setReady(true);
    });
    return () => {
      mounted = false;
    };
  }, []);
  return ready;
}
