// Which markups of a page answer the pointer under each tool; whether the
// overlay's own layer takes presses is the tool's pointer route.

import { POINTER_ROUTES, type ToolId } from '../markup';
import { markupReach } from './tools/table';

/** The overlay's layer takes presses: drawing, cropping, Edit text, placing a stamp. */
export const layerTakesPointer = (tool: ToolId, placing = false) =>
  placing || POINTER_ROUTES[tool] === 'overlay';

/**
 * A markup reacts to the pointer: every one under a tool that picks or
 * erases, else the selected one alone unless the tool keeps every press,
 * and not even that while a stamp waits to be placed.
 */
export function markupLive(tool: ToolId, selected: boolean, placing = false): boolean {
  switch (markupReach(tool)) {
    case 'pick':
    case 'erase':
      return true;
    case 'selected':
      return !placing && selected;
    case 'none':
      return false;
  }
}
