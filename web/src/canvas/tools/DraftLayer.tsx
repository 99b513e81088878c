// What is being drawn: the draft through its kind (a text box's frame while
// it has no text yet), the measurement's snap ring and the hints of
// measuring and of the labelled arrow's corner mode. Sizes meant to stay the
// same on screen are pixels divided by the zoom.

import {
  annotBounds,
  drawAnnotSvg,
  LABEL_FONT,
  measureLabel,
  pageScale,
  PILL_FONT_SIZE,
  PILL_HEIGHT,
  pillWidth,
  type Annot,
  type MeasureScale,
  type SvgContext,
} from '../../markup';
import { svgElement } from '../../viewer/MarkupRenderer';
import { DashedFrame } from '../layers';
import type { Draft } from './drafts';
import { useShownDraft, type DraftStore } from './draftStore';
import { InkDraft } from './InkDraft';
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

// The readout beside a measurement's moving end, in screen pixels.
const READOUT = {
  dx: 14,
  rise: 16,
  height: PILL_HEIGHT + 4,
  radius: 4,
  fontSize: PILL_FONT_SIZE + 1,
};
const SNAP_RING_PX = 7;
export const UNCALIBRATED_READOUT = 'reference line';

interface DraftLayerProps {
  context: SvgContext;
  scale: number;
  cornerMode: boolean;
  measureSnap: PagePoint | null;
}

const shownAnnot = (draft: Draft | null) => draft?.annot ?? null;

/** The page tool's draft as drawn, when there is one. */
export function DraftLayer({ drafts, ...props }: DraftLayerProps & { drafts: DraftStore }) {
  const draft = useShownDraft(drafts, shownAnnot);
  return draft ? <DraftDrawing draft={draft} {...props} /> : null;
}

function DraftDrawing(props: DraftLayerProps & { draft: Annot }) {
  const { draft, context, scale, cornerMode, measureSnap } = props;
  const drawing = draft.type === 'ink' ? null : drawAnnotSvg(draft, context);
  const framed = draft.type === 'text' || draft.type === 'leader';
  const b = annotBounds(draft);
  const end = movingEnd(draft);
  const px = (n: number) => n / scale;
  const hint =
    draft.type === 'measure'
      ? { text: MEASURE_HINT, below: 20 }
      : cornerMode
        ? { text: CORNER_HINT, below: 22 }
        : null;
  const readout =
    draft.type === 'measure' && end
      ? readoutText(draft, pageScale(context.pageAnnots, draft.page))
      : null;
  return (
    <g className="markup-draft" pointerEvents="none" data-draft-type={draft.type}>
      {draft.type === 'ink' ? <InkDraft annot={draft} /> : drawing ? svgElement(drawing) : null}
      {framed ? <DashedFrame box={b} scale={scale} /> : null}
      {readout && end ? (
        <g
          className="measure-readout"
          transform={`translate(${end.x + px(READOUT.dx)} ${end.y - px(READOUT.rise + READOUT.height)})`}
        >
          <rect
            width={px(pillWidth(readout))}
            height={px(READOUT.height)}
            rx={px(READOUT.radius)}
            fill="#111418"
            fillOpacity={0.92}
            stroke={draft.color}
            strokeWidth={px(1)}
          />
          <text
            x={px(pillWidth(readout) / 2)}
            y={px(READOUT.height / 2)}
            fill="white"
            fontFamily={LABEL_FONT}
            fontWeight={700}
            fontSize={px(READOUT.fontSize)}
            textAnchor="middle"
            dominantBaseline="central"
          >
            {readout}
          </text>
        </g>
      ) : null}
      {measureSnap ? (
        <circle
          className="measure-snap"
          cx={measureSnap.x}
          cy={measureSnap.y}
          r={px(SNAP_RING_PX)}
          fill="none"
          stroke={draft.color}
          strokeWidth={px(2)}
        />
      ) : null}
      {hint && end ? (
        <text
          className="draw-hint"
          x={end.x + px(14)}
          y={end.y + px(hint.below)}
          fontSize={px(10)}
          fill={draft.color}
          stroke="white"
          strokeWidth={px(3)}
          paintOrder="stroke"
          fontFamily={LABEL_FONT}
          style={{ userSelect: 'none' }}
        >
          {hint.text}
        </text>
      ) : null}
    </g>
  );
}

/** The measurement so far: its pill's text, or what it is on a page not yet calibrated. */
function readoutText(draft: Annot & { type: 'measure' }, scale: MeasureScale | null): string {
  return scale ? measureLabel(draft, scale) : UNCALIBRATED_READOUT;
}

/** The done button beside the last corner of a corner-mode arrow, in screen pixels. */
export function CornerDoneButton(props: { drafts: DraftStore; scale: number; onDone: () => void }) {
  const draft = useShownDraft(props.drafts, shownAnnot);
  if (draft?.type !== 'larrow') return null;
  const via = draft.via ?? [];
  const corner =
    via.length >= 2
      ? { x: via[via.length - 2]!, y: via[via.length - 1]! }
      : { x: draft.x1, y: draft.y1 };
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
