// Text box and leader: the text box spanned from the press (a click gives a
// one-line box at the press), the leader's box carried by the pointer from
// its tip; the text editor opens on either once it is stored.

import { annotBounds, type Box } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import type { PagePoint } from '../useMarkupDrag';
import { moveBox, textStyleOf, type DraftShape } from './drafts';
import { drawingTool, startDrawing } from './drawing';

const TEXT: DraftShape = {
  start: (p, style, s, base) => ({
    ...base,
    ...textStyleOf(style, s),
    type: 'text',
    x: p.x,
    y: p.y,
    w: 0,
    h: 0,
    text: '',
  }),
  move: moveBox,
  release: (draft, s) => {
    const annot = draft.annot;
    if (annot.type !== 'text' || (annot.w >= 20 * s && annot.h >= 14 * s)) {
      return { kind: 'add', annot, then: 'textEditor', showBox: true };
    }
    const line = {
      ...annot,
      y: annot.y - (1.25 * annot.fontSize) / 2,
      w: 180 * s,
      h: Math.max(36 * s, 2.2 * annot.fontSize),
    };
    return { kind: 'add', annot: line, then: 'textEditor', showBox: false };
  },
};

const LEADER: DraftShape = {
  unsnapped: true,
  start: (p, style, s, base) => ({
    ...base,
    ...textStyleOf(style, s),
    type: 'leader',
    tipX: p.x,
    tipY: p.y,
    x: p.x,
    y: p.y,
    w: 170 * s,
    h: Math.max(44, 2.6 * style.fontSize) * s,
    text: '',
    strokeWidth: Math.max(style.strokeWidth, 2) * s,
  }),
  move: (draft, { raw }) => ({ ...draft, annot: { ...draft.annot, x: raw.x, y: raw.y } }),
  release: (draft) => ({ kind: 'add', annot: draft.annot, then: 'textEditor', showBox: true }),
};

const contains = (box: Box, p: PagePoint) =>
  p.x >= box.x && p.x <= box.x + box.w && p.y >= box.y && p.y <= box.y + box.h;

export const textTool = drawingTool(TEXT, {
  styleGroup: 'text',
  // A press on a text box picks it rather than starting another on top.
  press: (run, at) => {
    const hit = [...run.pageAnnots()]
      .reverse()
      .find((annot) => annot.type === 'text' && contains(annotBounds(annot), at.raw));
    if (!hit) {
      startDrawing(run, TEXT, at);
      return;
    }
    const store = useAnnotStore.getState();
    store.setSelected(run.tabId, hit.id);
    store.setTool('select');
  },
});

export const leaderTool = drawingTool(LEADER, { styleGroup: 'text' });
