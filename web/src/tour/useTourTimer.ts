import { useEffect } from 'react';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';

const TOUR_DELAY_MS = 600;

/**
 * Starts the tour once a document shows in the active tab, while it has never been
 * completed and the first-run wizard is not shown. Any change first cancels the wait.
 */
export function useTourTimer(wizardShown: boolean): void {
  const tourDone = useAppStore((state) => state.tourDone);
  const activeTabId = useAppStore((state) => state.activeTabId);
  const shown = useDocStore((state) =>
    activeTabId ? state.docs[activeTabId] !== undefined : false,
  );
  useEffect(() => {
    // `tourDone` is null until the stored state is read.
    if (tourDone !== false || wizardShown || !shown) return;
    const timer = setTimeout(() => useAppStore.getState().startTour(), TOUR_DELAY_MS);
    return () => clearTimeout(timer);
  }, [tourDone, wizardShown, shown, activeTabId]);
}
