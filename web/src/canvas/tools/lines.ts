// Line and arrow: from the press to the pointer, at 45° steps with Shift.

import { annotBounds } from '../../markup';
import { snapAngle45 } from '../snapping';
import { addUnlessSmall, type DraftShape } from './drafts';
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
    move: (draft, { q, shift }) => {
      const annot = draft.annot;
      if (annot.type !== 'line' && annot.type !== 'arrow') return draft;
      const [x2, y2] = shift ? snapAngle45(annot.x1, annot.y1, q.x, q.y) : [q.x, q.y];
      return { ...draft, annot: { ...annot, x2, y2 } };
    },
    release: (draft) => {
      const b = annotBounds(draft.annot);
      return addUnlessSmall(draft.annot, b.w < 2 && b.h < 2);
    },
  };
}

export const lineTool = drawingTool(shapeOf('line'));
export const arrowTool = drawingTool(shapeOf('arrow'));
