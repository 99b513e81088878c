// What a markup kind draws on screen with: a plain tree of SVG elements in
// page points, which the page turns into React elements. Kept free of React
// so that the drawing of every kind is testable as data.

import { pillWidth, PILL_FONT_SIZE, PILL_HEIGHT } from '../labels';
import type { Annot } from '../types';
import { wrapLines } from '../wrap';
import { unit } from './painter';

export type SvgTag =
  | 'g'
  | 'rect'
  | 'ellipse'
  | 'circle'
  | 'line'
  | 'polyline'
  | 'polygon'
  | 'path'
  | 'text'
  | 'tspan'
  | 'image'
  | 'svg';

/** Attribute names as React spells them (strokeWidth, fillOpacity...). */
export type SvgAttrs = Record<string, string | number | undefined>;

export interface SvgNode {
  tag: SvgTag;
  attrs: SvgAttrs;
  /** CSS properties, for what SVG has no attribute for (blend mode, white space). */
  style?: Record<string, string>;
  children: (SvgNode | string)[];
}

export interface SvgContext {
  /** The page's whole list: measurements read the page's calibration and ledger from it. */
  pageAnnots: readonly Annot[];
  /** The page's label size factor. */
  unit: number;
  /** Screen pixels per point: what is sized in pixels keeps its size on screen at every zoom. */
  scale: number;
  /** Whether the page's scale lines are drawn. */
  showScale: boolean;
  /** The selected markup: an empty text box shows no placeholder while it is selected. */
  selectedId: string | null;
  /** The markup whose label is being typed: its pill shows even while empty. */
  labelEditingId: string | null;
  /** The CSS font list of a markup's font key, from the page's font table. */
  fontCss: (family: string | undefined) => string;
  /**
   * The width of a text in a markup's face, measured as the PDF writer's faces measure it; `run`, the
   * whole text it is a line of, picks the face.
   */
  textWidth: (
    text: string,
    size: number,
    family?: string,
    bold?: boolean,
    italic?: boolean,
    run?: string,
  ) => number;
}

export function el(
  tag: SvgTag,
  attrs: SvgAttrs,
  ...children: (SvgNode | string | null)[]
): SvgNode {
  return { tag, attrs, children: children.filter((c): c is SvgNode | string => c !== null) };
}

export function styled(node: SvgNode, style: Record<string, string>): SvgNode {
  return { ...node, style };
}

/** The face of fixed labels, pill texts and hints. */
export const LABEL_FONT = 'Helvetica, Arial, sans-serif';

/** Polygon points of an arrowhead with its tip at (x2, y2). */
export function arrowHeadPoints(
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  strokeWidth: number,
): string {
  const [dx, dy] = unit(x1, y1, x2, y2);
  const length = Math.max(8, 3.5 * strokeWidth);
  const bx = x2 - length * dx;
  const by = y2 - length * dy;
  const [px, py] = [-dy, dx];
  const half = 0.45 * length;
  return `${x2},${y2} ${bx + half * px},${by + half * py} ${bx - half * px},${by - half * py}`;
}

/** Where an arrow's shaft ends: inside the head, so its round end does not show past the head. */
export function arrowShaftEnd(
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  strokeWidth: number,
): [number, number] {
  const [dx, dy] = unit(x1, y1, x2, y2);
  const back = 0.85 * Math.max(8, 3.5 * strokeWidth);
  return [x2 - back * dx, y2 - back * dy];
}

export function arrowHead(
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  strokeWidth: number,
  color: string,
): SvgNode {
  return el('polygon', { points: arrowHeadPoints(x1, y1, x2, y2, strokeWidth), fill: color });
}

/** A label pill centred at (x, y). */
export function labelPill(x: number, y: number, text: string, color: string, u: number): SvgNode {
  const width = pillWidth(text, u);
  const height = PILL_HEIGHT * u;
  return el(
    'g',
    {},
    el('rect', {
      x: x - width / 2,
      y: y - height / 2,
      width,
      height,
      rx: height / 2,
      fill: color,
    }),
    el(
      'text',
      {
        x,
        y,
        fill: '#fff',
        fontWeight: 700,
        fontFamily: LABEL_FONT,
        fontSize: PILL_FONT_SIZE * u,
        textAnchor: 'middle',
        dominantBaseline: 'central',
      },
      text,
    ),
  );
}

/** A pill that keeps its size on screen: 18 px high with 11 px text, whatever the zoom. */
export function screenPill(
  x: number,
  y: number,
  text: string,
  color: string,
  scale: number,
): SvgNode {
  return labelPill(x, y, text, color, 1 / scale);
}

/** Whether a markup's label pill shows: it has a label, or its label is being typed. */
export function pillShows(annot: { id: string; label?: string }, context: SvgContext): boolean {
  return Boolean(annot.label) || context.labelEditingId === annot.id;
}

/** The attribute that marks a markup's label pill: a press there drags the label, not the markup. */
export const LABEL_PART = 'data-part';

export function labelPart(node: SvgNode): SvgNode {
  return { ...node, attrs: { ...node.attrs, [LABEL_PART]: 'label' }, style: { cursor: 'grab' } };
}

/** A flat point list as the points attribute of a polyline. */
export function pointsAttr(points: readonly number[]): string {
  const pairs: string[] = [];
  for (let i = 0; i + 1 < points.length; i += 2) pairs.push(`${points[i]},${points[i + 1]}`);
  return pairs.join(' ');
}

/** What a text box shows while it has no text and is not selected. */
export const TEXT_PLACEHOLDER = 'Double-click to edit';

export interface TextAreaStyle {
  fontSize: number;
  fontFamily?: string;
  bold?: boolean;
  italic?: boolean;
  color: string;
}

/**
 * A box of wrapped text: lines one line height apart from a first baseline
 * one size below its top, spaces kept as typed, what overflows the box hidden.
 */
export function textArea(
  box: { x: number; y: number; w: number; h: number },
  text: string,
  wrapWidth: number,
  style: TextAreaStyle,
  context: SvgContext,
): SvgNode {
  const { fontSize, fontFamily, bold, italic, color } = style;
  const measure = (line: string) =>
    context.textWidth(line, fontSize, fontFamily, bold, italic, text);
  const lines = wrapLines(text, wrapWidth, measure, true).map((line, i) =>
    el('tspan', { x: 0, dy: i === 0 ? 0 : 1.25 * fontSize }, line),
  );
  return el(
    'svg',
    {
      x: box.x,
      y: box.y,
      width: Math.max(0, box.w),
      height: Math.max(0, box.h),
      overflow: 'hidden',
    },
    styled(
      el(
        'text',
        {
          x: 0,
          y: fontSize,
          fill: color,
          fontSize,
          fontFamily: context.fontCss(fontFamily),
          fontWeight: bold ? 700 : 400,
          fontStyle: italic ? 'italic' : 'normal',
        },
        ...lines,
      ),
      { whiteSpace: 'pre' },
    ),
  );
}

/** The text a box shows: its own, or the placeholder while empty and not selected. */
export function shownText(annot: { id: string; text: string }, context: SvgContext): string {
  if (annot.text !== '' || context.selectedId === annot.id) return annot.text;
  return TEXT_PLACEHOLDER;
}
