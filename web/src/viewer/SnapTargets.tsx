import { memo, useEffect, useState } from 'react';
import { afterNextPaint } from '../ui/afterPaint';
import type { PageLayout } from './layout';

// Targets added per frame: a thousand added at once held the frame they came
// in for 40–100 ms.
const TARGETS_PER_FRAME = 250;

/**
 * How many of a fit-page layout's snap targets are mounted, and whether the
 * view snaps yet. They come after the view's pages are painted, a slice a
 * frame; the view snaps only once all are there, as until then a jump or the
 * restored position would snap to the nearest page that has one.
 */
export function useSnapTargets(layout: PageLayout): { count: number; snapping: boolean } {
  const [mounted, setMounted] = useState(0);
  const wanted = layout.snap ? layout.tops.length : 0;
  const complete = mounted >= wanted;

  useEffect(() => {
    if (complete) return;
    let current = true;
    void afterNextPaint().then(() => {
      if (current) setMounted((count) => count + TARGETS_PER_FRAME);
    });
    return () => {
      current = false;
    };
  }, [complete, mounted]);

  return { count: Math.min(mounted, wanted), snapping: layout.snap && complete };
}

/**
 * One scroll-snap target per page of a fit-page layout, mounted for every page.
 * The page views come and go with the visible window, so they cannot be the
 * snap targets themselves: a jump to a page that is not yet mounted would snap
 * to the nearest page that is, and each mount or unmount makes the engine
 * re-snap, which can carry the view one page further.
 */
export const SnapTargets = memo(function SnapTargets({
  layout,
  count,
}: {
  layout: PageLayout;
  /** The first pages that have their target yet. */
  count: number;
}) {
  const targets = [];
  for (let i = 0; i < count; i++) {
    targets.push(
      <div
        key={i}
        aria-hidden
        className="pointer-events-none absolute left-0 w-px"
        style={{ top: layout.tops[i], height: layout.heights[i], scrollSnapAlign: 'center' }}
      />,
    );
  }
  return targets;
});
