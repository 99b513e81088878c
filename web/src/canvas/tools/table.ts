// Every tool's canvas behaviour, one entry per tool id: a tool left out is a
// compile error.

import type { NewStyle, ToolId } from '../../markup';
import { calloutTool, pinLabelTool } from './callouts';
import { craneTool } from './crane';
import { cropTool } from './crop';
import { kindTool } from './drawing';
import { startShape, type Draft, type Point } from './drafts';
import { editTextTool } from './editText';
import { PICK_FIELDS, type FieldSteps } from './fields';
import { inkTool } from './ink';
import { labelledArrowTool } from './larrow';
import { measureTool } from './measure';
import { noteTool } from './note';
import { leaderTool, textTool } from './textBoxes';
import type { CanvasTool, MarkupReach } from './tool';
import {
  eraserTool,
  FIELD_TOOLS,
  handTool,
  highlightTool,
  magnifyTool,
  selectTool,
  strikeoutTool,
  underlineTool,
} from './viewing';

export const CANVAS_TOOLS: { readonly [T in ToolId]: CanvasTool } = {
  select: selectTool,
  hand: handTool,
  eraser: eraserTool,
  magnify: magnifyTool,
  crop: cropTool,
  textedit: editTextTool,
  highlight: highlightTool,
  underline: underlineTool,
  strikeout: strikeoutTool,
  note: noteTool,
  text: textTool,
  ink: inkTool,
  rect: kindTool('rect', { styleGroup: 'shape' }),
  ellipse: kindTool('ellipse', { styleGroup: 'shape' }),
  line: kindTool('line'),
  arrow: kindTool('arrow'),
  leader: leaderTool,
  callout: calloutTool,
  cloud: kindTool('cloudshape'),
  larrow: labelledArrowTool,
  measure: measureTool,
  pinlabel: pinLabelTool,
  crane: craneTool,
  ...FIELD_TOOLS,
};

/** What the tool does on the form builder's layer. */
export const fieldSteps = (tool: ToolId): FieldSteps => CANVAS_TOOLS[tool].fields ?? PICK_FIELDS;

export const markupReach = (tool: ToolId): MarkupReach => CANVAS_TOOLS[tool].markups ?? 'selected';

/** The draft a press with the tool starts, or null for a tool that draws no draft. */
export function startDraft(
  tool: ToolId,
  page: number,
  p: Point,
  style: NewStyle,
  s: number,
): Draft | null {
  const shape = CANVAS_TOOLS[tool].draft;
  return shape ? startShape(shape, page, p, style, s) : null;
}
