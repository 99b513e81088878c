// Box, circle and cloud: spanned from the press, squared with Shift, their
// moving edges pulled onto the page's guides.

import { annotBounds } from '../../markup';
import { addUnlessSmall, moveBox, type Draft, type DraftShape } from './drafts';
import { drawingTool } from './drawing';

export const boxTooSmall = (draft: Draft) => {
  const b = annotBounds(draft.annot);
  return b.w < 3 || b.h < 3;
};

function shapeOf(type: 'rect' | 'ellipse'): DraftShape {
  return {
    start: (p, style, s, base) => ({
      ...base,
      type,
      x: p.x,
      y: p.y,
      w: 0,
      h: 0,
      strokeWidth: style.shapeStyle === 'fill' ? 0 : style.strokeWidth * s,
      ...(style.shapeStyle === 'outline' ? {} : { fill: style.color }),
      fillOpacity: style.shapeStyle === 'both' ? 0.25 : 1,
    }),
    move: moveBox,
    release: (draft) => addUnlessSmall(draft.annot, boxTooSmall(draft)),
  };
}

const CLOUD: DraftShape = {
  start: (p, style, s, base) => ({
    ...base,
    type: 'cloudshape',
    x: p.x,
    y: p.y,
    w: 0,
    h: 0,
    strokeWidth: Math.max(style.strokeWidth, 2.5) * s,
  }),
  move: moveBox,
  release: (draft) => addUnlessSmall(draft.annot, boxTooSmall(draft)),
};

export const rectTool = drawingTool(shapeOf('rect'), { styleGroup: 'shape' });
export const ellipseTool = drawingTool(shapeOf('ellipse'), { styleGroup: 'shape' });
export const cloudTool = drawingTool(CLOUD);
