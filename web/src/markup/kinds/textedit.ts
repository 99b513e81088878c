// Replaced page text: a box that covers the old text and holds the new one.

import type { TextEditAnnot } from '../types';
import { pinnedOffset, type MarkupKind } from './kind';

export const textEditKind: MarkupKind<TextEditAnnot> = {
  bounds: ({ x, y, w, h }) => ({ x, y, w, h }),
  // It belongs to the page text it replaces, so it never moves on its own.
  offset: pinnedOffset,
};
