import { useEffect, type RefObject } from 'react';

/**
 * Home and End jump at once. The web view animates them, and across a set of
 * hundreds of sheets that takes a second, during which a page key would start
 * from wherever the animation had got to rather than from the end it was going to.
 */
export function usePageKeys(viewRef: RefObject<HTMLDivElement | null>): void {
  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.altKey || event.metaKey || event.shiftKey || event.target !== view) return;
      const top = event.code === 'Home' ? 0 : event.code === 'End' ? view.scrollHeight : null;
      if (top === null) return;
      event.preventDefault();
      view.scrollTo({ top, behavior: 'instant' });
    };
    view.addEventListener('keydown', onKeyDown);
    return () => view.removeEventListener('keydown', onKeyDown);
  }, [viewRef]);
}
