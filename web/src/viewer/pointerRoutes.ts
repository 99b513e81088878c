// Which layer of the document view takes the pointer for each tool: each
// tool names its route in the canvas tool table, and every layer agrees on it.

import type { ToolId } from '../markup';
import { CANVAS_TOOLS } from '../canvas/tools/table';
import { useAnnotStore } from '../stores/annotStore';

export type PointerRoute =
  /** The view drags its content. */
  | 'pan'
  /** The view zooms to a dragged box or about a click. */
  | 'magnify'
  /** Links and sheet links answer clicks; the text layer selects text; markups are picked (or erased). */
  | 'select'
  /** The text layer selects text for a markup of the page's own text. */
  | 'text'
  /** The markup overlay draws, erases, crops or edits text. */
  | 'overlay'
  /** The form builder places fields. */
  | 'field';

/** The route of a tool, as its canvas entry names it. */
export const routeOf = (tool: ToolId): PointerRoute => CANVAS_TOOLS[tool].route;

/** The page's text layer selects text under the tool. */
export function selectsPageText(tool: ToolId): boolean {
  const route = routeOf(tool);
  return route === 'select' || route === 'text';
}

/** The route of the current tool, read where a layer decides whether it takes the pointer. */
export function usePointerRoute(): PointerRoute {
  return useAnnotStore((state) => routeOf(state.tool));
}
