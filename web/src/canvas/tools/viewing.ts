// Tools that draw nothing on the overlay: picking, panning, zooming and
// erasing, the markups of the page's own text, and placing form fields
// (whose presses are the form builder's).

import type { ToolId } from '../../markup';
import type { CanvasTool } from './tool';

export const selectTool: CanvasTool = { route: 'select', markups: 'pick' };
export const handTool: CanvasTool = { route: 'pan' };
export const magnifyTool: CanvasTool = { route: 'magnify' };
export const eraserTool: CanvasTool = { route: 'select', markups: 'erase' };

export const highlightTool: CanvasTool = {
  route: 'text',
  markups: 'none',
  textMarkup: { type: 'highlight', highlight: true },
};
export const underlineTool: CanvasTool = {
  route: 'text',
  markups: 'none',
  textMarkup: { type: 'underline', highlight: false },
};
export const strikeoutTool: CanvasTool = {
  route: 'text',
  markups: 'none',
  textMarkup: { type: 'strikeout', highlight: false },
};

type FieldToolId = Extract<ToolId, `field${string}`>;

export const FIELD_TOOLS: { readonly [T in FieldToolId]: CanvasTool } = {
  fieldtext: { route: 'field' },
  fieldtextarea: { route: 'field' },
  fieldcheck: { route: 'field' },
  fieldradio: { route: 'field' },
  fielddropdown: { route: 'field' },
  fielddate: { route: 'field' },
  fieldsignature: { route: 'field' },
  fieldinitials: { route: 'field' },
  fieldnumber: { route: 'field' },
  fieldphone: { route: 'field' },
};
