// Which markups of a page answer the pointer under each tool; whether the
// overlay's own layer takes presses is the viewer's pointer route.

import type { ToolId } from '../markup';
import { POINTER_ROUTES } from '../viewer/pointerRoutes';

/** The overlay's layer takes presses: drawing, cropping, Edit text, placing a stamp. */
export const layerTakesPointer = (tool: ToolId, placing = false) =>
  placing || POINTER_ROUTES[tool] === 'overlay';

/** Tools that keep every press on the page: a measurement chains from the end of the one before. */
const KEEPS_PRESSES: ReadonlySet<ToolId> = new Set(['textedit', 'measure']);

/**
 * A markup reacts to the pointer: every one under select and eraser, else the
 * selected one alone, and not even that while a stamp waits to be placed.
 */
export function markupLive(tool: ToolId, selected: boolean, placing = false): boolean {
  if (tool === 'select' || tool === 'eraser') return true;
  return !placing && selected && POINTER_ROUTES[tool] !== 'text' && !KEEPS_PRESSES.has(tool);
}
