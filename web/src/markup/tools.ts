// Every value the current tool can take, each with the layer of the document
// view that takes the pointer under it: one table, so a new tool names its
// route with its id and every layer agrees on it. Tool ids are also stored
// (a hidden tool is kept by its id in the settings), so they never change
// once given.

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

export const POINTER_ROUTES = {
  // Acting on what is there rather than drawing.
  select: 'select',
  hand: 'pan',
  eraser: 'select',
  magnify: 'magnify',
  crop: 'overlay',
  textedit: 'overlay',
  // Marking the document's own text.
  highlight: 'text',
  underline: 'text',
  strikeout: 'text',
  // Drawing a markup of their own kind.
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
  // Placing a form field (number and phone have no button of their own).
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
} as const satisfies Record<string, PointerRoute>;

export type ToolId = keyof typeof POINTER_ROUTES;

/** The tool the workspace rests on: Escape puts any other one down for it. */
export const RESTING_TOOL: ToolId = 'select';
