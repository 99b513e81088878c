// Text boxes.

import type { TextAnnot } from '../types';
import { boxKind } from './kind';

export const textKind = boxKind<TextAnnot>();
