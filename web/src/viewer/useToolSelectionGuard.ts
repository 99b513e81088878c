// Under a tool that draws, erases or places, a drag never selects the page's
// text: begun between the pages or beside a sheet, the browser's own
// selection would otherwise run over every text layer it crosses.

import { useEffect, type RefObject } from 'react';
import { useAnnotStore } from '../stores/annotStore';
import { selectsPageText } from './pointerRoutes';

const TEXT_ENTRY = 'input, textarea, [contenteditable]';

export function useToolSelectionGuard(viewRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const onSelectStart = (event: Event) => {
      if (selectsPageText(useAnnotStore.getState().tool)) return;
      const target = event.target;
      const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
      if (element?.closest(TEXT_ENTRY)) return;
      event.preventDefault();
    };
    view.addEventListener('selectstart', onSelectStart);
    return () => view.removeEventListener('selectstart', onSelectStart);
  }, [viewRef]);
}
