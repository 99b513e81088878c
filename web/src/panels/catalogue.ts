// The tools the side panel offers, with their captions, hover texts and
// icons, the sections of the tool grid, the tool sets, the callout shapes and
// the stroke widths. Tool ids and section titles are also stored in the
// settings (hidden tools, collapsed sections), so they never change.

import {
  ArrowUpRight,
  Circle,
  Cloud,
  Crop,
  Eraser,
  Hand,
  Highlighter,
  MessageSquare,
  MessageSquareText,
  Minus,
  MousePointer2,
  MoveUpRight,
  PenLine,
  Ruler,
  Square,
  StickyNote,
  Strikethrough,
  Tag,
  TextCursorInput,
  Type,
  Underline,
  ZoomIn,
  type LucideIcon,
} from 'lucide-react';
import type { CalloutShape, ToolId } from '../markup';

export interface ToolRow {
  id: ToolId;
  title: string;
  label: string;
  icon: LucideIcon;
  /** What the panel offers under the grid while this tool is on. */
  options?: 'measurementLedger' | 'calloutShape';
}

export const TEXT_MARKUP_TOOLS: readonly ToolRow[] = [
  {
    id: 'highlight',
    label: 'Highlight',
    title:
      'Highlight — select text, or drag over any area of the page (drawings, images) to highlight the region',
    icon: Highlighter,
  },
  { id: 'underline', label: 'Underline', title: 'Underline text', icon: Underline },
  { id: 'strikeout', label: 'Strike', title: 'Strike through text', icon: Strikethrough },
  { id: 'note', label: 'Note', title: 'Sticky note', icon: StickyNote },
  { id: 'text', label: 'Text', title: 'Text box (click or drag to size)', icon: Type },
  {
    id: 'textedit',
    label: 'Edit text',
    title: 'Edit document text (click a highlighted line)',
    icon: TextCursorInput,
  },
];

export const SHAPE_AND_NOTE_TOOLS: readonly ToolRow[] = [
  { id: 'ink', label: 'Ink', title: 'Freehand ink', icon: PenLine },
  { id: 'rect', label: 'Box', title: 'Rectangle', icon: Square },
  { id: 'ellipse', label: 'Circle', title: 'Ellipse', icon: Circle },
  { id: 'line', label: 'Line', title: 'Line', icon: Minus },
  { id: 'arrow', label: 'Arrow', title: 'Arrow', icon: ArrowUpRight },
  {
    id: 'leader',
    label: 'Leader',
    title: 'Note with leader arrow (drag from the target)',
    icon: MessageSquareText,
  },
  {
    id: 'callout',
    label: 'Callout',
    title: 'Labeled callout (drag shape, type label)',
    icon: MessageSquare,
    options: 'calloutShape',
  },
  { id: 'cloud', label: 'Cloud', title: 'Revision cloud', icon: Cloud },
  {
    id: 'crop',
    label: 'Crop',
    title:
      'Crop — drag the area to keep, then apply to this page or all pages (Ctrl+Z restores the full page)',
    icon: Crop,
  },
];

export const MEASURE_TOOLS: readonly ToolRow[] = [
  { id: 'larrow', label: 'Label', title: 'Labeled arrow (routes)', icon: MoveUpRight },
  {
    id: 'measure',
    label: 'Measure',
    title:
      'Measure (click start, click end — done. Ctrl+click adds corners, Esc cancels; the first line calibrates the page)',
    icon: Ruler,
    options: 'measurementLedger',
  },
  {
    id: 'pinlabel',
    label: 'Pin',
    title:
      'Pin label (click a spot — a pill on a thin pointer line; drag the pill anywhere, double-click to rename)',
    icon: Tag,
  },
];

export const MEASURE_SECTION = 'Measure & stamps';

export const MARKUP_TOOL_SECTIONS: readonly { title: string; tools: readonly ToolRow[] }[] = [
  { title: 'Text markup', tools: TEXT_MARKUP_TOOLS },
  { title: 'Shapes & notes', tools: SHAPE_AND_NOTE_TOOLS },
  { title: MEASURE_SECTION, tools: MEASURE_TOOLS },
];

/** The tools of both modes that stand above the sections and are never hidden. */
export const STANDALONE_TOOLS: readonly ToolRow[] = [
  { id: 'select', label: 'Select & move', title: 'Select (Esc)', icon: MousePointer2 },
  {
    id: 'hand',
    label: 'Hand (pan)',
    title: 'Hand — grab and drag to move around the page (or hold Space with any tool)',
    icon: Hand,
  },
  {
    id: 'eraser',
    label: 'Eraser',
    title: 'Eraser — click any markup to remove it (Ctrl+Z brings it back)',
    icon: Eraser,
  },
  {
    id: 'magnify',
    label: 'Magnifier',
    title: 'Magnifier — drag a box to zoom that area, click to zoom in, Ctrl+click to zoom out',
    icon: ZoomIn,
  },
];

/** The catalogue entry of a tool; tools without a button have none. */
export function catalogueRow(tool: ToolId): ToolRow | undefined {
  for (const rows of [STANDALONE_TOOLS, ...MARKUP_TOOL_SECTIONS.map((section) => section.tools)]) {
    const row = rows.find((candidate) => candidate.id === tool);
    if (row) return row;
  }
  return undefined;
}

export const TOOL_SETS: readonly { name: string; hidden: readonly ToolId[] }[] = [
  { name: 'Everything', hidden: [] },
  {
    name: 'Field markup',
    hidden: ['underline', 'strikeout', 'note', 'textedit', 'leader', 'line'],
  },
  { name: 'Office', hidden: ['ink', 'line', 'arrow', 'cloud', 'larrow', 'measure'] },
];

export const CALLOUT_SHAPES: readonly {
  id: Exclude<CalloutShape, 'pin'>;
  title: string;
  icon: LucideIcon;
}[] = [
  { id: 'circle', title: 'Circle callout', icon: Circle },
  { id: 'box', title: 'Box callout', icon: Square },
  { id: 'cloud', title: 'Cloud callout', icon: Cloud },
];

export const STROKE_WIDTHS: readonly number[] = [1, 2, 4, 8];
