// Every value the current tool can take. Tool ids are also stored (a hidden
// tool is kept by its id in the settings), so they never change once given.

export type ToolId =
  // Acting on what is there rather than drawing.
  | 'select'
  | 'hand'
  | 'eraser'
  | 'magnify'
  | 'crop'
  | 'textedit'
  // Marking the document's own text.
  | 'highlight'
  | 'underline'
  | 'strikeout'
  // Drawing a markup of their own kind.
  | 'note'
  | 'text'
  | 'ink'
  | 'rect'
  | 'ellipse'
  | 'line'
  | 'arrow'
  | 'leader'
  | 'callout'
  | 'cloud'
  | 'larrow'
  | 'measure'
  | 'pinlabel'
  | 'crane'
  // Placing a form field (number and phone have no button of their own).
  | 'fieldtext'
  | 'fieldtextarea'
  | 'fieldcheck'
  | 'fieldradio'
  | 'fielddropdown'
  | 'fielddate'
  | 'fieldsignature'
  | 'fieldinitials'
  | 'fieldnumber'
  | 'fieldphone';

/** The tool the workspace rests on: Escape puts any other one down for it. */
export const RESTING_TOOL: ToolId = 'select';
