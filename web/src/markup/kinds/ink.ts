// Freehand strokes.

import type { InkAnnot } from '../types';
import { pointsKind } from './kind';

export const inkKind = pointsKind<InkAnnot>();
