// Pulling a box being moved or resized onto the edges and centres of the
// other boxes of its page, the page's centre and margins, another box's size
// or the grid. Pure functions in page points; the reach is given in screen
// pixels, so it is the same on screen at every zoom.

import type { Box } from '../markup';

export const SNAP_THRESHOLD_PX = 7;
export const GRID_SIZE = 8;
export const GUIDE_MARGIN = 36;

export type GuideKind = 'edge' | 'center' | 'margin';

export interface GuideLine {
  pos: number;
  kind: GuideKind;
  /** The box the line comes from; absent for the page's own lines. */
  ref?: Box;
}

export interface SizeCandidate {
  value: number;
  ref: Box;
}

export interface SnapCandidates {
  v: GuideLine[];
  h: GuideLine[];
  widths: SizeCandidate[];
  heights: SizeCandidate[];
}

export type Axis = 'v' | 'h';

export interface SnapGuide {
  axis: Axis;
  pos: number;
  kind: GuideKind | 'size';
  /** The box whose width or height was matched, for a "size" guide. */
  matchRef?: Box;
}

export interface SnapOptions {
  /** Screen pixels per page point. */
  zoom: number;
  gridSize?: number;
  gridEnabled: boolean;
  /** Nothing snaps and no guide is returned. */
  disabled: boolean;
}

export interface SnapResult {
  rect: Box;
  guides: SnapGuide[];
}

export interface MovingEdges {
  left?: boolean;
  right?: boolean;
  top?: boolean;
  bottom?: boolean;
}

/** The lines and sizes boxes can be pulled to; earlier boxes win ties, the page's lines come last. */
export function buildGuides(boxes: readonly Box[], page: { w: number; h: number }): SnapCandidates {
  const candidates: SnapCandidates = { v: [], h: [], widths: [], heights: [] };
  for (const ref of boxes) {
    candidates.v.push(
      { pos: ref.x, kind: 'edge', ref },
      { pos: ref.x + ref.w / 2, kind: 'center', ref },
      { pos: ref.x + ref.w, kind: 'edge', ref },
    );
    candidates.h.push(
      { pos: ref.y, kind: 'edge', ref },
      { pos: ref.y + ref.h / 2, kind: 'center', ref },
      { pos: ref.y + ref.h, kind: 'edge', ref },
    );
    candidates.widths.push({ value: ref.w, ref });
    candidates.heights.push({ value: ref.h, ref });
  }
  candidates.v.push(...pageLines(page.w));
  candidates.h.push(...pageLines(page.h));
  return candidates;
}

function pageLines(size: number): GuideLine[] {
  return [
    { pos: GUIDE_MARGIN, kind: 'margin' },
    { pos: size / 2, kind: 'center' },
    { pos: size - GUIDE_MARGIN, kind: 'margin' },
  ];
}

const thresholdOf = (options: SnapOptions) => SNAP_THRESHOLD_PX / options.zoom;

/** The nearest line to any of the values within the threshold; ties go to the earlier value, then line. */
export function nearestGuide(
  values: readonly number[],
  lines: readonly GuideLine[],
  axis: Axis,
  threshold: number,
): { delta: number; guide: SnapGuide } | null {
  let best: { delta: number; guide: SnapGuide } | null = null;
  for (const value of values) {
    for (const line of lines) {
      const delta = line.pos - value;
      if (Math.abs(delta) <= threshold && (!best || Math.abs(delta) < Math.abs(best.delta))) {
        best = { delta, guide: { axis, pos: line.pos, kind: line.kind } };
      }
    }
  }
  return best;
}

/** The nearest multiple of the grid (halves upward) when within the threshold, else null. */
export function snapToGrid(value: number, grid: number, threshold: number): number | null {
  const snapped = Math.floor(value / grid + 0.5) * grid;
  return Math.abs(snapped - value) <= threshold ? snapped : null;
}

const gridOf = (options: SnapOptions) =>
  options.gridEnabled && options.gridSize ? options.gridSize : null;

/** A moved box pulled by its edges or centre onto a guide, else by its top-left onto the grid. */
export function snapMove(box: Box, candidates: SnapCandidates, options: SnapOptions): SnapResult {
  if (options.disabled) return { rect: box, guides: [] };
  const threshold = thresholdOf(options);
  const grid = gridOf(options);
  const guides: SnapGuide[] = [];
  const along = (start: number, size: number, lines: GuideLine[], axis: Axis): number => {
    const found = nearestGuide([start, start + size / 2, start + size], lines, axis, threshold);
    if (found) {
      guides.push(found.guide);
      return start + found.delta;
    }
    return (grid !== null ? snapToGrid(start, grid, threshold) : null) ?? start;
  };
  const x = along(box.x, box.w, candidates.v, 'v');
  const y = along(box.y, box.h, candidates.h, 'h');
  return { rect: { ...box, x, y }, guides };
}

interface EdgeRule {
  axis: Axis;
  /** The edge's position in a box. */
  at: (b: Box) => number;
  /** The edge's position that gives the box this size, the opposite edge kept. */
  forSize: (b: Box, size: number) => number;
  /** The box with this edge moved to p, the opposite edge kept. */
  moveTo: (b: Box, p: number) => Box;
  sizes: (c: SnapCandidates) => SizeCandidate[];
  lines: (c: SnapCandidates) => GuideLine[];
}

const EDGES: [keyof MovingEdges, EdgeRule][] = [
  [
    'left',
    {
      axis: 'v',
      at: (b) => b.x,
      forSize: (b, size) => b.x + b.w - size,
      moveTo: (b, p) => ({ ...b, x: p, w: b.x + b.w - p }),
      sizes: (c) => c.widths,
      lines: (c) => c.v,
    },
  ],
  [
    'right',
    {
      axis: 'v',
      at: (b) => b.x + b.w,
      forSize: (b, size) => b.x + size,
      moveTo: (b, p) => ({ ...b, w: p - b.x }),
      sizes: (c) => c.widths,
      lines: (c) => c.v,
    },
  ],
  [
    'top',
    {
      axis: 'h',
      at: (b) => b.y,
      forSize: (b, size) => b.y + b.h - size,
      moveTo: (b, p) => ({ ...b, y: p, h: b.y + b.h - p }),
      sizes: (c) => c.heights,
      lines: (c) => c.h,
    },
  ],
  [
    'bottom',
    {
      axis: 'h',
      at: (b) => b.y + b.h,
      forSize: (b, size) => b.y + size,
      moveTo: (b, p) => ({ ...b, h: p - b.y }),
      sizes: (c) => c.heights,
      lines: (c) => c.h,
    },
  ],
];

/** A resized box whose moving edges are pulled onto a guide, another box's size, or the grid. */
export function snapResize(
  box: Box,
  edges: MovingEdges,
  candidates: SnapCandidates,
  options: SnapOptions,
): SnapResult {
  if (options.disabled) return { rect: box, guides: [] };
  const threshold = thresholdOf(options);
  const grid = gridOf(options);
  const guides: SnapGuide[] = [];
  let rect = box;
  for (const [name, rule] of EDGES) {
    if (!edges[name]) continue;
    const u = rule.at(box);
    const line = nearestGuide([u], rule.lines(candidates), rule.axis, threshold);
    if (line) {
      rect = rule.moveTo(rect, u + line.delta);
      guides.push(line.guide);
      continue;
    }
    let size: { p: number; ref: Box } | null = null;
    for (const entry of rule.sizes(candidates)) {
      const p = rule.forSize(box, entry.value);
      const distance = Math.abs(p - u);
      if (distance <= threshold && (!size || distance < Math.abs(size.p - u))) {
        size = { p, ref: entry.ref };
      }
    }
    if (size) {
      rect = rule.moveTo(rect, size.p);
      guides.push({ axis: rule.axis, pos: size.p, kind: 'size', matchRef: size.ref });
      continue;
    }
    const onGrid = grid !== null ? snapToGrid(u, grid, threshold) : null;
    if (onGrid !== null) rect = rule.moveTo(rect, onGrid);
  }
  return { rect, guides };
}

/** The point turned about (x0, y0) to the nearest multiple of 45°, its distance kept. */
export function snapAngle45(x0: number, y0: number, x: number, y: number): [number, number] {
  const dx = x - x0;
  const dy = y - y0;
  const length = Math.hypot(dx, dy);
  if (length < 1) return [x, y];
  const angle = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) * (Math.PI / 4);
  return [x0 + length * Math.cos(angle), y0 + length * Math.sin(angle)];
}
