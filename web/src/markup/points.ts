// Point-list geometry shared by the markup kinds.

import type { Box, PointList, QuarterTurn } from './types';

export function pointsBounds(points: PointList): Box {
  if (points.length < 2) return { x: 0, y: 0, w: 0, h: 0 };
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (let i = 0; i + 1 < points.length; i += 2) {
    const x = points[i]!;
    const y = points[i + 1]!;
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  }
  return { x: minX, y: minY, w: maxX - minX, h: maxY - minY };
}

export function offsetPoints(points: PointList, dx: number, dy: number): number[] {
  return points.map((value, i) => value + (i % 2 === 0 ? dx : dy));
}

export function turnPoints(points: PointList, turn: QuarterTurn): number[] {
  const turned: number[] = [];
  for (let i = 0; i + 1 < points.length; i += 2)
    turned.push(...turn.point(points[i]!, points[i + 1]!));
  return turned;
}

/** Sum of the segment lengths. */
export function polylineLength(points: PointList): number {
  let length = 0;
  for (let i = 2; i + 1 < points.length; i += 2) {
    length += Math.hypot(points[i]! - points[i - 2]!, points[i + 1]! - points[i - 1]!);
  }
  return length;
}

/** The point halfway along the list's length. */
export function polylineMidpoint(points: PointList): [number, number] {
  const first: [number, number] = [points[0] ?? 0, points[1] ?? 0];
  let remaining = polylineLength(points) / 2;
  if (remaining <= 0) return first;
  for (let i = 2; i + 1 < points.length; i += 2) {
    const x0 = points[i - 2]!;
    const y0 = points[i - 1]!;
    const dx = points[i]! - x0;
    const dy = points[i + 1]! - y0;
    const segment = Math.hypot(dx, dy);
    if (segment > 0 && segment >= remaining) {
      const t = remaining / segment;
      return [x0 + dx * t, y0 + dy * t];
    }
    remaining -= segment;
  }
  return first;
}

/** Each inner point becomes the mean of its neighbours within `window` points. */
export function smoothPoints(points: PointList, window = 3): number[] {
  const count = Math.floor(points.length / 2);
  if (count <= 2) return [...points];
  const result = [...points];
  for (let i = 1; i < count - 1; i++) {
    const from = Math.max(0, i - window);
    const to = Math.min(count - 1, i + window);
    let sumX = 0;
    let sumY = 0;
    for (let k = from; k <= to; k++) {
      sumX += points[2 * k]!;
      sumY += points[2 * k + 1]!;
    }
    const n = to - from + 1;
    result[2 * i] = sumX / n;
    result[2 * i + 1] = sumY / n;
  }
  return result;
}

/** Douglas-Peucker: keeps the points farther than `tolerance` from the line. */
export function simplifyPoints(points: PointList, tolerance: number): number[] {
  const count = Math.floor(points.length / 2);
  if (count <= 2) return [...points];
  const keep = new Array<boolean>(count).fill(false);
  keep[0] = true;
  keep[count - 1] = true;
  const spans: [number, number][] = [[0, count - 1]];
  while (spans.length > 0) {
    const [a, b] = spans.pop()!;
    let farthest = -1;
    let farthestDistance = -1;
    for (let i = a + 1; i < b; i++) {
      const distance = distanceToLine(points, i, a, b);
      if (distance > farthestDistance) {
        farthestDistance = distance;
        farthest = i;
      }
    }
    if (farthest >= 0 && farthestDistance > tolerance) {
      keep[farthest] = true;
      spans.push([farthest, b], [a, farthest]);
    }
  }
  return keep.flatMap((kept, i) => (kept ? [points[2 * i]!, points[2 * i + 1]!] : []));
}

function distanceToLine(points: PointList, i: number, a: number, b: number): number {
  const ax = points[2 * a]!;
  const ay = points[2 * a + 1]!;
  const dx = points[2 * b]! - ax;
  const dy = points[2 * b + 1]! - ay;
  const px = points[2 * i]! - ax;
  const py = points[2 * i + 1]! - ay;
  const length = Math.hypot(dx, dy);
  if (length === 0) return Math.hypot(px, py);
  return Math.abs(dx * py - dy * px) / length;
}

/** An affine map [a, b, c, d, e, f]: x' = a·x + c·y + e, y' = b·x + d·y + f (a PDF or pdf.js transform). */
export type Affine = readonly [number, number, number, number, number, number];

/** `outer` after `inner`; entries missing from a short list count as 0. */
export function composeAffine(outer: readonly number[], inner: readonly number[]): Affine {
  const [a = 0, b = 0, c = 0, d = 0, e = 0, f = 0] = outer;
  const [p = 0, q = 0, r = 0, s = 0, t = 0, u = 0] = inner;
  return [
    a * p + c * q,
    b * p + d * q,
    a * r + c * s,
    b * r + d * s,
    a * t + c * u + e,
    b * t + d * u + f,
  ];
}
