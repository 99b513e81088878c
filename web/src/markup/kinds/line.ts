// Straight lines and arrows (types "line" and "arrow"); the arrow's head is at the end.

import type { LineAnnot } from '../types';
import { offsetTwoPoints, twoPointBounds, type MarkupKind } from './kind';

export const lineKind: MarkupKind<LineAnnot> = {
  bounds: twoPointBounds,
  offset: offsetTwoPoints,
};
