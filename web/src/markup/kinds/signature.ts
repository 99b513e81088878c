// Placed signatures.

import type { SignatureAnnot } from '../types';
import { boxKind } from './kind';

export const signatureKind = boxKind<SignatureAnnot>();
