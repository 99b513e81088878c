// Escape closes the innermost open menu or popover, as in any desktop
// program: each registers its close while it is shown, the last one opened
// answering first, before the window's own Escape (back to select) sees it.

import { useEffect, useRef } from 'react';

type Close = { current: () => void };

const shown: Close[] = [];

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || shown.length === 0) return;
  // A modal dialog opened from one of them takes its own Escape.
  if (event.target instanceof Element && event.target.closest('[aria-modal="true"]')) return;
  event.preventDefault();
  event.stopPropagation();
  shown[shown.length - 1]!.current();
}

export function useEscapeCloses(onClose: () => void): void {
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  });
  useEffect(() => {
    const entry = close;
    shown.push(entry);
    if (shown.length === 1) window.addEventListener('keydown', onKeyDown, true);
    return () => {
      shown.splice(shown.indexOf(entry), 1);
      if (shown.length === 0) window.removeEventListener('keydown', onKeyDown, true);
    };
  }, []);
}
