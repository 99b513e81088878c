// Revision clouds: a box drawn as a ring of outward bumps.

import { pathCommand } from '../numbers';
import type { CloudShapeAnnot } from '../types';
import { boxKind } from './kind';

export const cloudShapeKind = boxKind<CloudShapeAnnot>();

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
