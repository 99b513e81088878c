// Tools that draw nothing on the overlay: picking, panning, zooming and
// erasing, the markups of the page's own text, and placing form fields
// (whose presses are on the form builder's layer).

import type { FormFieldKind, ToolId } from '../../markup';
import { placingField } from './fields';
import type { CanvasTool } from './tool';

export const selectTool: CanvasTool = { markups: 'pick' };
export const handTool: CanvasTool = {};
export const magnifyTool: CanvasTool = {};
export const eraserTool: CanvasTool = { markups: 'erase' };

export const highlightTool: CanvasTool = {
  markups: 'none',
  textMarkup: { type: 'highlight', highlight: true },
};
export const underlineTool: CanvasTool = {
  markups: 'none',
  textMarkup: { type: 'underline', highlight: false },
};
export const strikeoutTool: CanvasTool = {
  markups: 'none',
  textMarkup: { type: 'strikeout', highlight: false },
};

type FieldToolId = Extract<ToolId, `field${string}`>;

const placing = (kind: FormFieldKind): CanvasTool => ({ fields: placingField(kind) });

export const FIELD_TOOLS: { readonly [T in FieldToolId]: CanvasTool } = {
  fieldtext: placing('text'),
  fieldtextarea: placing('textarea'),
  fieldcheck: placing('checkbox'),
  fieldradio: placing('radio'),
  fielddropdown: placing('dropdown'),
  fielddate: placing('date'),
  fieldsignature: placing('signature'),
  fieldinitials: placing('initials'),
  fieldnumber: placing('number'),
  fieldphone: placing('phone'),
};
