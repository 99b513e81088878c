// Callouts: a circle, box, cloud or pin with a label pill beside it.

import type { CalloutAnnot } from '../types';
import { boxKind } from './kind';

export const calloutKind = boxKind<CalloutAnnot>();

/** Size of the crane icon that a callout with icon "crane" draws in its box. */
export function calloutCraneIconSize({ w, h }: CalloutAnnot): number {
  return 0.58 * Math.min(w, h);
}
