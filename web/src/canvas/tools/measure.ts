// Measuring: each click places a point, snapped to the vertices of the
// page's measures and scale ends; a click ends the measurement, Ctrl+click
// adds a corner, a double-click or Escape drops it. The first measurement of
// a page without a scale asks for one.

import { pageScale, polylineLength, type Annot } from '../../markup';
import { pickedMarkup, useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { startShape, type Draft, type DraftShape, type Point } from './drafts';
import { dropOnEscape } from './drawing';
import type { CanvasTool, ToolPointer, ToolRun } from './tool';

/** A measurement's points without trailing near-twins, or null when too short to keep. */
export function measurePoints(points: readonly number[]): number[] | null {
  const kept = [...points];
  while (
    kept.length >= 4 &&
    Math.hypot(
      kept[kept.length - 2]! - kept[kept.length - 4]!,
      kept[kept.length - 1]! - kept[kept.length - 3]!,
    ) <= 2
  ) {
    kept.length -= 2;
  }
  return kept.length >= 4 && polylineLength(kept) > 4 ? kept : null;
}

/** The nearest vertex of the page's measures and scale ends within reach, else the point itself. */
export function snapMeasurePoint(
  p: Point,
  annots: readonly Annot[],
  reach: number,
  exceptId?: string,
): { point: Point; snapped: boolean } {
  let best: Point | null = null;
  let bestDistance = reach;
  const consider = (x: number, y: number) => {
    const distance = Math.hypot(x - p.x, y - p.y);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = { x, y };
    }
  };
  for (const annot of annots) {
    if (annot.id === exceptId) continue;
    if (annot.type === 'measure') {
      for (let i = 0; i + 1 < annot.points.length; i += 2)
        consider(annot.points[i]!, annot.points[i + 1]!);
    } else if (annot.type === 'scale') {
      consider(annot.x1, annot.y1);
      consider(annot.x2, annot.y2);
    }
  }
  return best ? { point: best, snapped: true } : { point: p, snapped: false };
}

/** m turned about the previous point to the nearest multiple of 15°, its distance kept. */
export function snapAngle15(from: Point, m: Point): Point {
  const dx = m.x - from.x;
  const dy = m.y - from.y;
  const length = Math.hypot(dx, dy);
  if (length === 0) return m;
  const step = Math.PI / 12;
  const angle = Math.round(Math.atan2(dy, dx) / step) * step;
  return { x: from.x + length * Math.cos(angle), y: from.y + length * Math.sin(angle) };
}

const MEASURE: DraftShape = {
  unsnapped: true,
  start: (p, _style, _s, base) => ({
    ...base,
    type: 'measure',
    points: [p.x, p.y, p.x, p.y],
    strokeWidth: 2,
  }),
  // The runtime's moves and clicks are the tool's own below.
  move: (draft) => draft,
  release: () => ({ kind: 'drop' }),
};

const targetOf = (run: ToolRun, p: Point) => snapMeasurePoint(p, run.pageAnnots(), 10 / run.scale);

/** Stores a finished measurement, or on a page without a scale asks for one with its first segment. */
function commitMeasure(run: ToolRun, measure: Draft): void {
  if (measure.annot.type !== 'measure') return;
  const points = measurePoints(measure.annot.points);
  if (!points) return;
  const store = useAnnotStore.getState();
  if (pageScale(store.annots[run.tabId] ?? [], run.pageNumber)) {
    store.addAnnot(run.tabId, { ...measure.annot, points });
  } else {
    useAppStore.getState().openCalibrate({
      tabId: run.tabId,
      page: run.pageNumber,
      line: [points[0]!, points[1]!, points[2]!, points[3]!],
    });
  }
}

function press(run: ToolRun, at: ToolPointer): void {
  at.hold();
  const current = run.draft();
  const m = targetOf(run, at.raw).point;
  if (current?.annot.type !== 'measure') {
    const store = useAnnotStore.getState();
    if (pickedMarkup(store, run.tabId)) store.setSelected(run.tabId, null);
    run.setDraft(startShape(MEASURE, run.pageNumber, m, store, run.unit));
    return;
  }
  const points = [...current.annot.points];
  points.splice(-2, 2, m.x, m.y);
  const placed = { ...current, annot: { ...current.annot, points } };
  if (at.ctrl) {
    run.setDraft({ ...placed, annot: { ...placed.annot, points: [...points, m.x, m.y] } });
  } else {
    run.clearDraft();
    commitMeasure(run, placed);
  }
}

function move(run: ToolRun, at: ToolPointer): void {
  const current = run.draft();
  if (current?.annot.type !== 'measure') return;
  const points = current.annot.points;
  const { point, snapped } = targetOf(run, at.raw);
  const previous = { x: points[points.length - 4]!, y: points[points.length - 3]! };
  const m = !snapped && at.shift ? snapAngle15(previous, point) : point;
  run.showMeasureSnap(snapped ? point : null);
  run.setDraft({
    ...current,
    annot: { ...current.annot, points: [...points.slice(0, -2), m.x, m.y] },
  });
}

export const measureTool: CanvasTool = {
  // A click on the end of the measurement just made chains from it.
  markups: 'none',
  draft: MEASURE,
  press,
  move,
  key: dropOnEscape,
  doubleClick: (run) => run.clearDraft(),
};
