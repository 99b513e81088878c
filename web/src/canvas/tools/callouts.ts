// Callout and pin label: a shape spanned from the press (a pin is placed
// whole at the press), its label typed next unless a site preset gave one.

import { annotBounds, boxTooSmall } from '../../markup';
import { addUnlessSmall, moveBox, presetColor, type Draft, type DraftShape } from './drafts';
import { drawingTool } from './drawing';

const labelNext = (draft: Draft) =>
  draft.annot.type === 'callout' && !draft.annot.label ? 'labelEditor' : null;

const release = (draft: Draft) =>
  addUnlessSmall(draft.annot, boxTooSmall(annotBounds(draft.annot)), labelNext(draft));

const CALLOUT: DraftShape = {
  start: (p, style, s, base) => ({
    ...base,
    type: 'callout',
    color: presetColor(style),
    shape: style.calloutShape,
    x: p.x,
    y: p.y,
    w: 0,
    h: 0,
    label: style.presetDraft?.label ?? '',
    labelDx: 0,
    labelDy: 0,
    strokeWidth: Math.max(style.strokeWidth, 3) * s,
    ...(style.presetDraft?.icon === 'crane' ? { icon: 'crane' as const } : {}),
  }),
  move: moveBox,
  release,
};

const PIN: DraftShape = {
  start: (p, style, s, base) => ({
    ...base,
    type: 'callout',
    color: presetColor(style),
    shape: 'pin',
    x: p.x - 5 * s,
    y: p.y - 5 * s,
    w: 10 * s,
    h: 10 * s,
    label: style.presetDraft?.label ?? '',
    labelDx: 46 * s,
    labelDy: -34 * s,
    strokeWidth: Math.max(style.strokeWidth, 2) * s,
  }),
  move: (draft) => draft,
  release,
};

export const calloutTool = drawingTool(CALLOUT);
export const pinLabelTool = drawingTool(PIN);
