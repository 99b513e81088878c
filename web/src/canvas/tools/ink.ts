// Ink: every pointer point off the grid, as the hand drew it.

import { addUnlessSmall, type DraftShape } from './drafts';
import { drawingTool } from './drawing';

const INK: DraftShape = {
  unsnapped: true,
  start: (p, style, s, base) => ({
    ...base,
    type: 'ink',
    points: [p.x, p.y],
    strokeWidth: style.strokeWidth * s,
  }),
  move: (draft, { raw }) =>
    draft.annot.type === 'ink'
      ? { ...draft, annot: { ...draft.annot, points: [...draft.annot.points, raw.x, raw.y] } }
      : draft,
  release: (draft) =>
    addUnlessSmall(draft.annot, draft.annot.type === 'ink' && draft.annot.points.length < 4),
};

export const inkTool = drawingTool(INK);
