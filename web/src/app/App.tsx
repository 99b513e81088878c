import { useEffect, useState } from 'react';
import { MainLayout } from './MainLayout';
import { startUp } from './startup';
import { useAppStore } from '../stores/appStore';
import { useThemeClass } from './theme';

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
