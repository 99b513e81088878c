// What a markup kind draws into PDF content with: every call takes markup
// coordinates; the painter converts them through the page's visible box and
// rotation, and turns text upright with the page.

import type { Annot, Box, PointMapper } from '../types';

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export interface StrokeStyle {
  color: string | Rgb;
  width: number;
  opacity: number;
  dash?: number[];
  roundCaps?: boolean;
}

export interface FillStyle {
  color: string | Rgb;
  opacity: number;
  multiply?: boolean;
}

export interface TextStyle {
  size: number;
  color: string | Rgb;
  opacity: number;
  /** A font key with its flags; helvetica when absent. */
  family?: string;
  bold?: boolean;
  italic?: boolean;
  /** A fixed standard face, for the program's own labels. */
  standard?: 'Times-Italic';
  lineHeight?: number;
  /** Wrap at spaces to this width. */
  maxWidth?: number;
}

/** The family and flags a style's text is written in. */
export function faceOfStyle(style: TextStyle): {
  family?: string;
  bold?: boolean;
  italic?: boolean;
} {
  return style.standard === 'Times-Italic'
    ? { family: 'times', bold: false, italic: true }
    : { family: style.family, bold: style.bold, italic: style.italic };
}

export interface PdfPainter {
  /** Every markup of the document: some kinds draw from others on the page. */
  readonly annots: readonly Annot[];
  /** Label size factor of the page. */
  readonly u: number;
  /** Markup coordinates to the space of SVG paths given to `svgPath`. */
  readonly svgPoint: PointMapper;
  rect(box: Box, fill: FillStyle | null, stroke: StrokeStyle | null): void;
  ellipse(box: Box, fill: FillStyle | null, stroke: StrokeStyle | null): void;
  line(x1: number, y1: number, x2: number, y2: number, stroke: StrokeStyle): void;
  svgPath(path: string, fill: FillStyle | null, stroke: StrokeStyle | null): void;
  text(text: string, x: number, y: number, style: TextStyle): void;
  textWidth(text: string, style: TextStyle): number;
  /** False when the markup has no embedded image. */
  image(id: string, box: Box, opacity: number): boolean;
}

export const DARK_TEXT: Rgb = { r: 0.07, g: 0.09, b: 0.13 };
export const WHITE: Rgb = { r: 1, g: 1, b: 1 };

/** A polyline as SVG path text in the painter's path space. */
export function polylinePath(painter: PdfPainter, points: readonly number[]): string {
  const parts: string[] = [];
  for (let i = 0; i + 1 < points.length; i += 2) {
    const [x, y] = painter.svgPoint(points[i]!, points[i + 1]!);
    parts.push(`${i === 0 ? 'M' : 'L'} ${x} ${y}`);
  }
  return parts.join(' ');
}

/** A filled arrow head with its tip at (tx, ty), pointing away from (fx, fy). */
export function drawArrowHead(
  painter: PdfPainter,
  fx: number,
  fy: number,
  tx: number,
  ty: number,
  length: number,
  color: string,
  opacity: number,
): void {
  const d = unit(fx, fy, tx, ty);
  const n = [-d[1], d[0]];
  const bx = tx - length * d[0];
  const by = ty - length * d[1];
  const corners = [
    tx,
    ty,
    bx + 0.45 * length * n[0]!,
    by + 0.45 * length * n[1]!,
    bx - 0.45 * length * n[0]!,
    by - 0.45 * length * n[1]!,
  ];
  painter.svgPath(`${polylinePath(painter, corners)} Z`, { color, opacity }, null);
}

/** The unit direction from one point to another; length taken as 1 when zero. */
export function unit(x1: number, y1: number, x2: number, y2: number): [number, number] {
  const length = Math.hypot(x2 - x1, y2 - y1) || 1;
  return [(x2 - x1) / length, (y2 - y1) / length];
}

/** A label pill centred at (px, py). */
export function drawPill(
  painter: PdfPainter,
  px: number,
  py: number,
  text: string,
  color: string,
  opacity: number,
  pillWidth: number,
): void {
  const { u } = painter;
  painter.rect(
    { x: px - pillWidth / 2, y: py - 9 * u, w: pillWidth, h: 18 * u },
    { color, opacity },
    null,
  );
  let size = 11 * u;
  const style = (s: number): TextStyle => ({ size: s, color: WHITE, opacity, bold: true });
  while (size > 6 * u && painter.textWidth(text, style(size)) > pillWidth - 10 * u) size -= 0.5 * u;
  const width = painter.textWidth(text, style(size));
  painter.text(text, px - width / 2, py + 0.36 * size, style(size));
}
