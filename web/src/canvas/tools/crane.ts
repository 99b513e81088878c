// Crane: its reach dragged from the centre (a click gives the usual reach);
// the site preset it came from ends with it.

import type { DraftShape } from './drafts';
import { drawingTool } from './drawing';
import { presetColor } from './drafts';

const CRANE: DraftShape = {
  start: (p, style, s, base) => ({
    ...base,
    type: 'crane',
    color: presetColor(style),
    cx: p.x,
    cy: p.y,
    r1: 0,
    r2: 0,
    label: style.presetDraft?.label ?? 'CRANE',
    strokeWidth: Math.max(style.strokeWidth, 3) * s,
  }),
  move: (draft, { q }) => {
    const annot = draft.annot;
    if (annot.type !== 'crane') return draft;
    const r1 = Math.hypot(q.x - annot.cx, q.y - annot.cy);
    return { ...draft, annot: { ...annot, r1, r2: 1.4 * r1 } };
  },
  release: (draft, s) => {
    const annot = draft.annot;
    if (annot.type !== 'crane') return { kind: 'drop' };
    const sized = annot.r1 < 15 * s ? { ...annot, r1: 70 * s, r2: 98 * s } : annot;
    return { kind: 'add', annot: sized, then: 'endPreset', showBox: true };
  },
};

export const craneTool = drawingTool(CRANE);
