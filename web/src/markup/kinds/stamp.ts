// Image and badge stamps.

import type { StampAnnot } from '../types';
import { boxKind } from './kind';

export const stampKind = boxKind<StampAnnot>();
