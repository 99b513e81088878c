// Line and arrow: from the press to the pointer, at 45° steps with Shift.

import { annotBounds } from '../../markup';
import { addUnlessSmall, reshapeMove, type DraftShape } from './drafts';
import { drawingTool } from './drawing';

function shapeOf(type: 'line' | 'arrow'): DraftShape {
  return {
    start: (p, style, s, base) => ({
      ...base,
      type,
      x1: p.x,
      y1: p.y,
      x2: p.x,
      y2: p.y,
      strokeWidth: style.strokeWidth * s,
    }),
    // The far end follows the pointer as an end handle's drag moves it.
    move: reshapeMove({ kind: 'endpoint', which: 2 }),
    release: (draft) => {
      const b = annotBounds(draft.annot);
      return addUnlessSmall(draft.annot, b.w < 2 && b.h < 2);
    },
  };
}

export const lineTool = drawingTool(shapeOf('line'));
export const arrowTool = drawingTool(shapeOf('arrow'));
