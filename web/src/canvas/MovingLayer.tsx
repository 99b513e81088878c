// The markup being dragged, on a layer of its own above the page's others:
// each frame of the drag moves this layer by a transform, so neither the
// page's markups nor the store change until the release. The layer spans
// the markup and its handles alone: where it was and where it goes are all
// the engine paints again, not the whole page with every markup on it.

import type { RefObject } from 'react';
import { annotBounds, type Annot, type SvgContext } from '../markup';
import { MarkupGroup, SelectionHandles } from './MarkupGroups';

/** Room round the markup's bounds for its stroke and its handles, in screen pixels. */
const MARGIN_PX = 12;

export interface MovingLayerProps {
  layerRef: RefObject<SVGSVGElement | null>;
  annot: Annot;
  context: SvgContext;
  pageW: number;
  pageH: number;
  scale: number;
  /** The selection frame and handles travel with it. */
  handles: boolean;
}

export function MovingLayer({
  layerRef,
  annot,
  context,
  pageW,
  pageH,
  scale,
  handles,
}: MovingLayerProps) {
  const b = annotBounds(annot);
  const m = MARGIN_PX / scale + ('strokeWidth' in annot ? annot.strokeWidth : 0);
  const [x, y, w, h] = [b.x - m, b.y - m, b.w + 2 * m, b.h + 2 * m];
  const share = (n: number, of: number) => `${(100 * n) / of}%`;
  return (
    <svg
      ref={layerRef}
      className="page-markups-moving absolute overflow-visible"
      viewBox={`${x} ${y} ${w} ${h}`}
      preserveAspectRatio="none"
      style={{
        left: share(x, pageW),
        top: share(y, pageH),
        width: share(w, pageW),
        height: share(h, pageH),
        pointerEvents: 'none',
        willChange: 'transform',
      }}
    >
      <MarkupGroup annot={annot} context={context} live={false} eraser={false} hitWidth={0} />
      {handles ? <SelectionHandles annot={annot} scale={scale} /> : null}
    </svg>
  );
}
