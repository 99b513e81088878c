// Which layer of the document view takes the pointer for each tool: one table,
// so a new tool names its route here and every layer agrees on it.

import type { ToolId } from '../markup';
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

export const POINTER_ROUTES: Readonly<Record<ToolId, PointerRoute>> = {
  select: 'select',
  hand: 'pan',
  magnify: 'magnify',
  eraser: 'select',
  crop: 'overlay',
  textedit: 'overlay',
  highlight: 'text',
  underline: 'text',
  strikeout: 'text',
  note: 'overlay',
  text: 'overlay',
  ink: 'overlay',
  rect: 'overlay',
  ellipse: 'overlay',
  line: 'overlay',
  arrow: 'overlay',
  leader: 'overlay',
  callout: 'overlay',
  cloud: 'overlay',
  larrow: 'overlay',
  measure: 'overlay',
  pinlabel: 'overlay',
  crane: 'overlay',
  fieldtext: 'field',
  fieldtextarea: 'field',
  fieldcheck: 'field',
  fieldradio: 'field',
  fielddropdown: 'field',
  fielddate: 'field',
  fieldsignature: 'field',
  fieldinitials: 'field',
  fieldnumber: 'field',
  fieldphone: 'field',
};

/** The page's text layer selects text under the tool. */
export function selectsPageText(tool: ToolId): boolean {
  const route = POINTER_ROUTES[tool];
  return route === 'select' || route === 'text';
}

/** The route of the current tool, read where a layer decides whether it takes the pointer. */
export function usePointerRoute(): PointerRoute {
  return useAnnotStore((state) => POINTER_ROUTES[state.tool]);
}
