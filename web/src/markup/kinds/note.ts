// Sticky notes: a 20 × 20 icon whose text shows on demand.

import type { NoteAnnot } from '../types';
import type { MarkupKind } from './kind';

export const NOTE_ICON_SIZE = 20;

export const noteKind: MarkupKind<NoteAnnot> = {
  bounds: ({ x, y }) => ({ x, y, w: NOTE_ICON_SIZE, h: NOTE_ICON_SIZE }),
  offset: (annot, dx, dy) => ({ ...annot, x: annot.x + dx, y: annot.y + dy }),
};
