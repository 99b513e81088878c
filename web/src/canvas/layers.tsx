// The drawn layers of a page's overlay that take no pointer of their own:
// the grid, the snapping guides (on a layer of their own or in a page's
// drawing) and the crop shade. Sizes meant to keep
// their screen size are given in pixels and divided by the zoom.

import { memo } from 'react';
import type { Box } from '../markup';
import { GRID_SIZE, type SnapGuide } from './snapping';

export const ACCENT = 'var(--color-accent, #f59e0b)';

export const GridLayer = memo(function GridLayer({
  id,
  w,
  h,
  opacity = 0.55,
}: {
  id: string;
  w: number;
  h: number;
  opacity?: number;
}) {
  return (
    <g
      className="markup-grid"
      opacity={opacity}
      pointerEvents="none"
      style={{ transition: 'opacity 150ms' }}
    >
      <defs>
        <pattern id={id} width={GRID_SIZE} height={GRID_SIZE} patternUnits="userSpaceOnUse">
          <path
            d={`M ${GRID_SIZE} 0 H 0 V ${GRID_SIZE}`}
            fill="none"
            stroke="#94a3b8"
            strokeWidth={0.35}
          />
        </pattern>
      </defs>
      <rect width={w} height={h} fill={`url(#${id})`} />
    </g>
  );
});

export function GuidesLayer(props: {
  guides: readonly SnapGuide[];
  w: number;
  h: number;
  scale: number;
}) {
  const { guides, w, h, scale } = props;
  return (
    <g className="snap-guides" pointerEvents="none">
      {guides.map((g, i) => (
        <line
          key={i}
          data-guide={g.kind}
          {...(g.axis === 'v'
            ? { x1: g.pos, x2: g.pos, y1: 0, y2: h }
            : { y1: g.pos, y2: g.pos, x1: 0, x2: w })}
          stroke="#f59e0b"
          strokeWidth={1 / scale}
          strokeDasharray={g.kind === 'center' ? `${4 / scale} ${3 / scale}` : undefined}
        />
      ))}
    </g>
  );
}

/**
 * The guides above the page's markups, each line on a layer of its own that a
 * transform puts in place: a guide that moves with a frame of a drag is only
 * composited again, and one that comes or goes repaints a line, never the
 * page with every markup on it.
 */
export function GuidesOverlay({ guides, scale }: { guides: readonly SnapGuide[]; scale: number }) {
  return (
    <div className="page-markups-guides pointer-events-none absolute inset-0">
      {guides.map((g, i) => {
        const line = `1px ${g.kind === 'center' ? 'dashed' : 'solid'} #f59e0b`;
        const at = g.pos * scale;
        return (
          <div
            key={i}
            data-guide={g.kind}
            className="absolute left-0 top-0"
            style={
              g.axis === 'v'
                ? {
                    height: '100%',
                    borderLeft: line,
                    transform: `translateX(${at}px)`,
                    willChange: 'transform',
                  }
                : {
                    width: '100%',
                    borderTop: line,
                    transform: `translateY(${at}px)`,
                    willChange: 'transform',
                  }
            }
          />
        );
      })}
    </div>
  );
}

/** The page darkened outside the crop rectangle, and its dashed outline. */
export function CropShade({
  rect,
  w,
  h,
  scale,
}: {
  rect: Box;
  w: number;
  h: number;
  scale: number;
}) {
  const { x, y, w: rw, h: rh } = rect;
  return (
    <g className="crop-shade" pointerEvents="none">
      <path
        d={`M0 0H${w}V${h}H0Z M${x} ${y}H${x + rw}V${y + rh}H${x}Z`}
        fillRule="evenodd"
        fill="black"
        fillOpacity={0.35}
      />
      <rect
        x={x}
        y={y}
        width={rw}
        height={rh}
        fill="none"
        stroke={ACCENT}
        strokeWidth={1.5 / scale}
        strokeDasharray={`${6 / scale} ${4 / scale}`}
      />
    </g>
  );
}

/** The dashed accent outline of a selected markup or a box being drawn. */
export function DashedFrame({
  box,
  scale,
  className,
  fill = 'none',
}: {
  box: Box;
  scale: number;
  className?: string;
  fill?: string;
}) {
  return (
    <rect
      className={className}
      x={box.x}
      y={box.y}
      width={box.w}
      height={box.h}
      fill={fill}
      stroke={ACCENT}
      strokeWidth={1 / scale}
      strokeDasharray={`${4 / scale} ${3 / scale}`}
      pointerEvents="none"
    />
  );
}
