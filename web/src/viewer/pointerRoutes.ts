// The pointer routes of the tools (kept with the tool ids) as the layers of
// the document view read them.

import { POINTER_ROUTES, type PointerRoute, type ToolId } from '../markup';
import { useAnnotStore } from '../stores/annotStore';

/** The page's text layer selects text under the tool. */
export function selectsPageText(tool: ToolId): boolean {
  const route = POINTER_ROUTES[tool];
  return route === 'select' || route === 'text';
}

/** The route of the current tool, read where a layer decides whether it takes the pointer. */
export function usePointerRoute(): PointerRoute {
  return useAnnotStore((state) => POINTER_ROUTES[state.tool]);
}
