// Boxes and circles (types "rect" and "ellipse").

import type { ShapeAnnot } from '../types';
import { boxKind } from './kind';

export const shapeKind = boxKind<ShapeAnnot>();
