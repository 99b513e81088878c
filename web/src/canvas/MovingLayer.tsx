// The markup being dragged, on a layer of its own above the page's others:
// each frame of the drag moves this layer by a transform, so neither the
// page's markups nor the store change until the release.

import type { RefObject } from 'react';
import type { Annot, SvgContext } from '../markup';
import { MarkupGroup, SelectionHandles } from './MarkupGroups';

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
  return (
    <svg
      ref={layerRef}
      className="page-markups-moving absolute inset-0 h-full w-full overflow-visible"
      viewBox={`0 0 ${pageW} ${pageH}`}
      preserveAspectRatio="none"
      style={{ pointerEvents: 'none', willChange: 'transform' }}
    >
      <MarkupGroup annot={annot} context={context} live={false} eraser={false} hitWidth={0} />
      {handles ? <SelectionHandles annot={annot} scale={scale} /> : null}
    </svg>
  );
}
