// Every markup of a page drawn through its kind, each over its own invisible
// hit area, and the selection frame with its handles. Presses are not handled
// here: each group and handle carries its id, and the overlay reads it off the
// pressed element, so a thousand markups cost no thousand listeners.

import { memo } from 'react';
import {
  annotBounds,
  drawAnnotSvg,
  editingOf,
  readsPage,
  type Annot,
  type SvgContext,
  type ToolId,
} from '../markup';
import { svgElement } from '../viewer/MarkupRenderer';
import { ACCENT, DashedFrame } from './layers';
import { markupLive } from './routing';
import { markupReach } from './tools/table';

export const ANNOT_ID_ATTR = 'data-annot-id';
export const HANDLE_ATTR = 'data-handle';

const HANDLE_PX = 8;

// An eraser tilted across the hot spot, for the eraser tool over a markup.
const ERASER_SVG =
  "<svg xmlns='http://www.w3.org/2000/svg' width='34' height='34'><g transform='rotate(-35 17 17)'>" +
  "<rect x='5' y='11.5' width='24' height='12' rx='3' fill='#f9a8d4' stroke='white' stroke-width='1.8'/>" +
  "<path d='M8 11.5h6v12H8a3 3 0 0 1-3-3v-6a3 3 0 0 1 3-3z' fill='#db2777'/>" +
  "<rect x='5' y='11.5' width='24' height='12' rx='3' fill='none' stroke='#1f2937' stroke-opacity='0.35' stroke-width='0.8'/>" +
  "<line x1='14' y1='12.5' x2='14' y2='22.5' stroke='white' stroke-width='1.4'/></g></svg>";
export const ERASER_CURSOR = `url("data:image/svg+xml,${encodeURIComponent(ERASER_SVG)}") 6 26, crosshair`;

interface GroupProps {
  annot: Annot;
  context: SvgContext;
  live: boolean;
  eraser: boolean;
  hitWidth: number;
  /** Carried on the moving layer while dragged: kept, for the pointer it captured. */
  hidden?: boolean;
}

export const MarkupGroup = memo(
  function MarkupGroup({ annot, context, live, eraser, hitWidth, hidden }: GroupProps) {
    const drawing = drawAnnotSvg(annot, context);
    if (!drawing) return null;
    const hit = editingOf(annot)?.hitArea(annot, hitWidth, context.unit) ?? null;
    return (
      <g
        {...{ [ANNOT_ID_ATTR]: annot.id }}
        style={{
          pointerEvents: live ? 'visiblePainted' : 'none',
          cursor: live ? (eraser ? ERASER_CURSOR : 'move') : undefined,
          visibility: hidden ? 'hidden' : undefined,
        }}
      >
        {hit ? <g className="markup-hit">{svgElement(hit)}</g> : null}
        {svgElement(drawing)}
      </g>
    );
  },
  (a, b) =>
    a.annot === b.annot &&
    a.live === b.live &&
    a.eraser === b.eraser &&
    a.hitWidth === b.hitWidth &&
    a.hidden === b.hidden &&
    a.context.unit === b.context.unit &&
    a.context.scale === b.context.scale &&
    a.context.showScale === b.context.showScale &&
    (a.context.selectedId === a.annot.id) === (b.context.selectedId === b.annot.id) &&
    (a.context.labelEditingId === a.annot.id) === (b.context.labelEditingId === b.annot.id) &&
    (a.context.pageAnnots === b.context.pageAnnots || !readsPage(b.annot)),
);

/** Form fields are filled on the layer beneath and built in forms mode: presses go through them. */
const filledBeneath = (annot: Annot) => annot.type === 'formfield';

export interface MarkupGroupsProps {
  annots: readonly Annot[];
  context: SvgContext;
  tool: ToolId;
  selectedId: string | null;
  hitWidth: number;
  /** A stamp waits to be placed. */
  placing: boolean;
  /** The markup on the moving layer, if one is dragged. */
  movingId?: string;
}

export const MarkupGroups = memo(function MarkupGroups(props: MarkupGroupsProps) {
  const { annots, context, tool, selectedId, hitWidth, placing, movingId } = props;
  return (
    <g className="markup-layer">
      {annots.map((annot) => (
        <MarkupGroup
          key={annot.id}
          annot={annot}
          context={context}
          live={markupLive(tool, annot.id === selectedId, placing) && !filledBeneath(annot)}
          eraser={markupReach(tool) === 'erase'}
          hitWidth={hitWidth}
          hidden={annot.id === movingId}
        />
      ))}
    </g>
  );
});

/** The dashed frame and the handles of the selected markup; sizes stay fixed on screen. */
export function SelectionHandles({ annot, scale }: { annot: Annot; scale: number }) {
  const editing = editingOf(annot);
  if (!editing) return null;
  const b = annotBounds(annot);
  const size = HANDLE_PX / scale;
  return (
    <g className="selection-handles">
      {editing.frame ? <DashedFrame className="selection-frame" box={b} scale={scale} /> : null}
      {editing.handles(annot).map((handle, i) => (
        <rect
          key={i}
          {...{ [HANDLE_ATTR]: i, [ANNOT_ID_ATTR]: annot.id }}
          x={handle.x - size / 2}
          y={handle.y - size / 2}
          width={size}
          height={size}
          fill={ACCENT}
          stroke="white"
          strokeWidth={1 / scale}
          style={{ cursor: handle.cursor, pointerEvents: 'all' }}
        />
      ))}
    </g>
  );
}
