import { memo } from 'react';
import type { PageLayout } from './layout';

/**
 * One scroll-snap target per page of a fit-page layout, mounted for every page.
 * The page views come and go with the visible window, so they cannot be the
 * snap targets themselves: a jump to a page that is not yet mounted would snap
 * to the nearest page that is, and each mount or unmount makes the engine
 * re-snap, which can carry the view one page further.
 */
export const SnapTargets = memo(function SnapTargets({ layout }: { layout: PageLayout }) {
  if (!layout.snap) return null;
  return layout.tops.map((top, i) => (
    <div
      key={i}
      aria-hidden
      className="pointer-events-none absolute left-0 w-px"
      style={{ top, height: layout.heights[i], scrollSnapAlign: 'center' }}
    />
  ));
});
