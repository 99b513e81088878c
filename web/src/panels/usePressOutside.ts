import { useEffect, useRef, type RefObject } from 'react';

/** The buttons that open and close a popover: their own click toggles it. */
export const POPOVER_TOGGLE_ATTR = 'data-popover-toggle';

/** Calls `onOutside` on any mouse press outside the element, while it is shown. */
export function usePressOutside(ref: RefObject<HTMLElement | null>, onOutside: () => void): void {
  const callback = useRef(onOutside);
  useEffect(() => {
    callback.current = onOutside;
  });
  useEffect(() => {
    const onDown = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (!target || ref.current?.contains(target)) return;
      if (target.closest?.(`[${POPOVER_TOGGLE_ATTR}]`)) return;
      callback.current();
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [ref]);
}
