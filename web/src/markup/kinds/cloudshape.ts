// Revision clouds: a box drawn as a ring of outward bumps.

import { pathCommand } from '../numbers';
import type { Box, CloudShapeAnnot } from '../types';
import { boxCreation, boxKind, pressedBox, turnBox, type MarkupKind } from './kind';
import type { PdfPainter, StrokeStyle } from './painter';
import { el } from './svg';
import { boxEditing, hitStroke } from './editing';

export const cloudShapeKind: MarkupKind<CloudShapeAnnot> = {
  creation: boxCreation((type, x, y, style, s, base) => ({
    ...base,
    type,
    ...pressedBox(x, y),
    strokeWidth: Math.max(style.strokeWidth, 2.5) * s,
  })),
  editing: boxEditing(({ x, y, w, h }, width) =>
    hitStroke(el('path', { d: cloudPath(x, y, w, h) }), width, true),
  ),
  ...boxKind<CloudShapeAnnot>(),
  turn: turnBox,
  drawPdf: (annot, painter) =>
    drawCloud(painter, annot, {
      color: annot.color,
      width: annot.strokeWidth,
      opacity: annot.opacity,
    }),
  drawSvg: ({ x, y, w, h, color, strokeWidth, opacity }) =>
    el('path', { d: cloudPath(x, y, w, h), fill: 'none', stroke: color, strokeWidth, opacity }),
};

/** A revision cloud round the box, built in the painter's path space. */
export function drawCloud(painter: PdfPainter, { x, y, w, h }: Box, stroke: StrokeStyle): void {
  const [ax, ay] = painter.svgPoint(x, y);
  const [bx, by] = painter.svgPoint(x + w, y + h);
  const path = cloudPath(Math.min(ax, bx), Math.min(ay, by), Math.abs(bx - ax), Math.abs(by - ay));
  painter.svgPath(path, null, stroke);
}

export const CLOUD_RADIUS = 9;

/**
 * Path text of a cloud round the box: each side split into equal chords of
 * about 1.7 radii, each chord a clockwise arc, so the bumps point outward.
 */
export function cloudPath(
  x: number,
  y: number,
  w: number,
  h: number,
  radius = CLOUD_RADIUS,
): string {
  const corners: [number, number][] = [
    [x + w, y],
    [x + w, y + h],
    [x, y + h],
    [x, y],
  ];
  const commands = [pathCommand('M', x, y)];
  let [fromX, fromY] = [x, y];
  for (const [toX, toY] of corners) {
    const length = Math.hypot(toX - fromX, toY - fromY);
    const chords = Math.max(1, Math.round(length / (1.7 * radius)));
    for (let i = 1; i <= chords; i++) {
      const px = fromX + ((toX - fromX) * i) / chords;
      const py = fromY + ((toY - fromY) * i) / chords;
      commands.push(pathCommand('A', radius, radius, 0, 0, 1, px, py));
    }
    [fromX, fromY] = [toX, toY];
  }
  commands.push('Z');
  return commands.join(' ');
}
