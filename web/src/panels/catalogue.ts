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

const SECTION_TITLES = ['Text markup', 'Shapes & notes', 'Measure & stamps'] as const;
type SectionTitle = (typeof SECTION_TITLES)[number];

export const MEASURE_SECTION: SectionTitle = 'Measure & stamps';

interface ToolButton {
  /** Its section of the tool grid; 'standalone': above the sections, in both modes, never hidden. */
  section: SectionTitle | 'standalone';
  title: string;
  label: string;
  icon: LucideIcon;
  /** What the panel offers under the grid while this tool is on. */
  options?: 'measurementLedger' | 'calloutShape';
}

export interface ToolRow extends ToolButton {
  id: ToolId;
}

/**
 * Every tool's button, in the order the panel shows them; null for a tool
 * without one here (form fields are placed from the forms panel, the crane
 * from a site preset).
 */
const TOOL_BUTTONS: { readonly [T in ToolId]: ToolButton | null } = {
  select: {
    section: 'standalone',
    label: 'Select & move',
    title: 'Select (Esc)',
    icon: MousePointer2,
  },
  hand: {
    section: 'standalone',
    label: 'Hand (pan)',
    title: 'Hand — grab and drag to move around the page (or hold Space with any tool)',
    icon: Hand,
  },
  eraser: {
    section: 'standalone',
    label: 'Eraser',
    title: 'Eraser — click any markup to remove it (Ctrl+Z brings it back)',
    icon: Eraser,
  },
  magnify: {
    section: 'standalone',
    label: 'Magnifier',
    title: 'Magnifier — drag a box to zoom that area, click to zoom in, Ctrl+click to zoom out',
    icon: ZoomIn,
  },
  highlight: {
    section: 'Text markup',
    label: 'Highlight',
    title:
      'Highlight — select text, or drag over any area of the page (drawings, images) to highlight the region',
    icon: Highlighter,
  },
  underline: {
    section: 'Text markup',
    label: 'Underline',
    title: 'Underline text',
    icon: Underline,
  },
  strikeout: {
    section: 'Text markup',
    label: 'Strike',
    title: 'Strike through text',
    icon: Strikethrough,
  },
  note: { section: 'Text markup', label: 'Note', title: 'Sticky note', icon: StickyNote },
  text: {
    section: 'Text markup',
    label: 'Text',
    title: 'Text box (click or drag to size)',
    icon: Type,
  },
  textedit: {
    section: 'Text markup',
    label: 'Edit text',
    title: 'Edit document text (click a highlighted line)',
    icon: TextCursorInput,
  },
  ink: { section: 'Shapes & notes', label: 'Ink', title: 'Freehand ink', icon: PenLine },
  rect: { section: 'Shapes & notes', label: 'Box', title: 'Rectangle', icon: Square },
  ellipse: { section: 'Shapes & notes', label: 'Circle', title: 'Ellipse', icon: Circle },
  line: { section: 'Shapes & notes', label: 'Line', title: 'Line', icon: Minus },
  arrow: { section: 'Shapes & notes', label: 'Arrow', title: 'Arrow', icon: ArrowUpRight },
  leader: {
    section: 'Shapes & notes',
    label: 'Leader',
    title: 'Note with leader arrow (drag from the target)',
    icon: MessageSquareText,
  },
  callout: {
    section: 'Shapes & notes',
    label: 'Callout',
    title: 'Labeled callout (drag shape, type label)',
    icon: MessageSquare,
    options: 'calloutShape',
  },
  cloud: { section: 'Shapes & notes', label: 'Cloud', title: 'Revision cloud', icon: Cloud },
  crop: {
    section: 'Shapes & notes',
    label: 'Crop',
    title:
      'Crop — drag the area to keep, then apply to this page or all pages (Ctrl+Z restores the full page)',
    icon: Crop,
  },
  larrow: {
    section: MEASURE_SECTION,
    label: 'Label',
    title: 'Labeled arrow (routes)',
    icon: MoveUpRight,
  },
  measure: {
    section: MEASURE_SECTION,
    label: 'Measure',
    title:
      'Measure (click start, click end — done. Ctrl+click adds corners, Esc cancels; the first line calibrates the page)',
    icon: Ruler,
    options: 'measurementLedger',
  },
  pinlabel: {
    section: MEASURE_SECTION,
    label: 'Pin',
    title:
      'Pin label (click a spot — a pill on a thin pointer line; drag the pill anywhere, double-click to rename)',
    icon: Tag,
  },
  crane: null,
  fieldtext: null,
  fieldtextarea: null,
  fieldcheck: null,
  fieldradio: null,
  fielddropdown: null,
  fielddate: null,
  fieldsignature: null,
  fieldinitials: null,
  fieldnumber: null,
  fieldphone: null,
};

const ROWS: readonly ToolRow[] = (
  Object.entries(TOOL_BUTTONS) as [ToolId, ToolButton | null][]
).flatMap(([id, button]) => (button ? [{ id, ...button }] : []));

const rowsOf = (section: ToolButton['section']) => ROWS.filter((row) => row.section === section);

export const MARKUP_TOOL_SECTIONS: readonly { title: SectionTitle; tools: readonly ToolRow[] }[] =
  SECTION_TITLES.map((title) => ({ title, tools: rowsOf(title) }));

/** The tools of both modes that stand above the sections and are never hidden. */
export const STANDALONE_TOOLS: readonly ToolRow[] = rowsOf('standalone');

/** The catalogue entry of a tool; tools without a button have none. */
export function catalogueRow(tool: ToolId): ToolRow | undefined {
  return ROWS.find((row) => row.id === tool);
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
