// What is being drawn: the draft through its kind (a text box's frame while
// it has no text yet), the measurement's snap ring and the hints of
// measuring and of the labelled arrow's corner mode. Sizes meant to stay the
// same on screen are pixels divided by the zoom.

import { annotBounds, drawAnnotSvg, type Annot, type SvgContext } from '../../markup';
import { svgElement } from '../../viewer/MarkupRenderer';
import { ACCENT, DashedFrame } from '../layers';
import type { PagePoint } from '../useMarkupDrag';

export const CORNER_HINT = 'click: corner · double-click or ✓: done · Esc: cancel';
export const MEASURE_HINT = 'click: done · Ctrl+click: corner · Esc: cancel';

function movingEnd(draft: Annot): PagePoint | null {
  if (draft.type === 'larrow') return { x: draft.x2, y: draft.y2 };
  if (draft.type === 'measure') {
    const n = draft.points.length;
    return { x: draft.points[n - 2]!, y: draft.points[n - 1]! };
  }
  return null;
}

export function DraftLayer(props: {
  draft: Annot;
  context: SvgContext;
  scale: number;
  cornerMode: boolean;
  measureSnap: PagePoint | null;
}) {
  const { draft, context, scale, cornerMode, measureSnap } = props;
  const drawing = drawAnnotSvg(draft, context);
  const framed = draft.type === 'text' || draft.type === 'leader';
  const b = annotBounds(draft);
  const end = movingEnd(draft);
  const hint = draft.type === 'measure' ? MEASURE_HINT : cornerMode ? CORNER_HINT : null;
  return (
    <g className="markup-draft" pointerEvents="none" data-draft-type={draft.type}>
      {drawing ? svgElement(drawing) : null}
      {framed ? <DashedFrame box={b} scale={scale} /> : null}
      {measureSnap ? (
        <circle
          className="measure-snap"
          cx={measureSnap.x}
          cy={measureSnap.y}
          r={6 / scale}
          fill="none"
          stroke={ACCENT}
          strokeWidth={2 / scale}
        />
      ) : null}
      {hint && end ? (
        <text
          className="draw-hint"
          x={end.x + 14 / scale}
          y={end.y + 22 / scale}
          fontSize={10 / scale}
          fill={draft.color}
          fontFamily="Helvetica, Arial, sans-serif"
        >
          {hint}
        </text>
      ) : null}
    </g>
  );
}

/** The done button beside the last corner of a corner-mode arrow, in screen pixels. */
export function CornerDoneButton(props: { draft: Annot; scale: number; onDone: () => void }) {
  const end = movingEnd(props.draft);
  if (!end || props.draft.type !== 'larrow') return null;
  const via = props.draft.via ?? [];
  const corner =
    via.length >= 2
      ? { x: via[via.length - 2]!, y: via[via.length - 1]! }
      : { x: props.draft.x1, y: props.draft.y1 };
  return (
    <button
      type="button"
      title="Done"
      className="corner-done absolute z-10 grid size-5 place-items-center rounded-full bg-accent text-[11px] font-bold text-accent-ink shadow"
      style={{ left: corner.x * props.scale + 8, top: corner.y * props.scale - 24 }}
      onPointerDown={(event) => event.stopPropagation()}
      onClick={props.onDone}
    >
      ✓
    </button>
  );
}
