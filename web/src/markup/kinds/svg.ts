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
  | 'image';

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

const PILL_FONT = 'Helvetica, Arial, sans-serif';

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
      rx: 9 * u,
      fill: color,
    }),
    el(
      'text',
      {
        x,
        y,
        fill: '#fff',
        fontWeight: 700,
        fontFamily: PILL_FONT,
        fontSize: PILL_FONT_SIZE * u,
        textAnchor: 'middle',
        dominantBaseline: 'central',
      },
      text,
    ),
  );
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

/** A text's wrapped lines as tspans one line height apart, the first on the text's baseline. */
export function wrappedLines(
  text: string,
  x: number,
  maxWidth: number,
  style: { fontSize: number; fontFamily?: string; bold?: boolean; italic?: boolean },
  context: SvgContext,
): SvgNode[] {
  const { fontSize, fontFamily, bold, italic } = style;
  const measure = (line: string) =>
    context.textWidth(line, fontSize, fontFamily, bold, italic, text);
  return wrapLines(text, maxWidth, measure).map((line, i) =>
    el('tspan', { x, dy: i === 0 ? 0 : 1.25 * fontSize }, line),
  );
}
