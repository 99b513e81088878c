// Highlights, underlines and strike-outs: boxes over runs of page text.

import type { Annot, AnnotType, Box, TextMarkupAnnot } from '../types';
import { pinnedOffset, turnedBox, type MarkupKind } from './kind';
import { el, styled } from './svg';
import { frameOnly } from './editing';

const BAR_HEIGHT = 1.5;

export const textMarkupKind: MarkupKind<TextMarkupAnnot> = {
  editing: { ...frameOnly(), movable: false },
  bounds: ({ rects }) => spanningBox(rects),
  // They belong to the page text they mark, so dragging leaves them in place.
  offset: pinnedOffset,
  followPage: (annot, dx, dy) => ({
    ...annot,
    rects: annot.rects.map((r) => ({ ...r, x: r.x + dx, y: r.y + dy })),
  }),
  turn: (annot, turn) => ({ ...annot, rects: annot.rects.map((r) => turnedBox(r, turn)) }),
  drawPdf: ({ type, rects, color, opacity }, painter) => {
    for (const r of rects) {
      if (type === 'highlight') {
        painter.rect(r, { color, opacity: 0.5 * opacity, multiply: true }, null);
        continue;
      }
      const y = type === 'underline' ? r.y + r.h - BAR_HEIGHT : r.y + r.h / 2 - BAR_HEIGHT / 2;
      painter.rect({ x: r.x, y, w: r.w, h: BAR_HEIGHT }, { color, opacity }, null);
    }
  },
  drawSvg: ({ type, rects, color, opacity }) => {
    if (type === 'highlight') {
      const marks = rects.map((r) =>
        el('rect', {
          x: r.x,
          y: r.y,
          width: r.w,
          height: r.h,
          fill: color,
          fillOpacity: 0.5 * opacity,
        }),
      );
      // Multiply darkens the text under it instead of covering it.
      return styled(el('g', {}, ...marks), { mixBlendMode: 'multiply' });
    }
    const bars = rects.map((r) => {
      const y = type === 'underline' ? r.y + r.h - BAR_HEIGHT : r.y + r.h / 2 - BAR_HEIGHT / 2;
      return el('rect', { x: r.x, y, width: r.w, height: BAR_HEIGHT, fill: color });
    });
    return el('g', { opacity }, ...bars);
  },
};

function spanningBox(rects: readonly Box[]): Box {
  if (rects.length === 0) return { x: 0, y: 0, w: 0, h: 0 };
  const left = Math.min(...rects.map((r) => r.x));
  const top = Math.min(...rects.map((r) => r.y));
  const right = Math.max(...rects.map((r) => r.x + r.w));
  const bottom = Math.max(...rects.map((r) => r.y + r.h));
  return { x: left, y: top, w: right - left, h: bottom - top };
}

const area = (r: Box) => r.w * r.h;

function intersectionArea(a: Box, b: Box): number {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

function verticalOverlap(a: Box, b: Box): number {
  return Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
}

function onSameLine(a: Box, b: Box): boolean {
  return verticalOverlap(a, b) > Math.min(a.h, b.h) / 2;
}

/**
 * One box per run of text from the text layer's selection boxes: tight glyph
 * boxes win over loose container boxes, boxes are grouped into lines and
 * touching boxes of a line are joined.
 */
export function mergeLineRects(rects: readonly Box[]): Box[] {
  const tight = rects.filter(
    (r) =>
      !rects.some(
        (other) =>
          other !== r &&
          area(r) > 1.2 * area(other) &&
          intersectionArea(r, other) >= 0.95 * area(other),
      ),
  );

  const lines: Box[][] = [];
  for (const rect of [...tight].sort((a, b) => a.y - b.y)) {
    const line = lines.find((group) => onSameLine(group[0]!, rect));
    if (line) line.push(rect);
    else lines.push([rect]);
  }

  const runs: Box[] = [];
  for (const line of lines) {
    let run: Box | null = null;
    for (const rect of [...line].sort((a, b) => a.x - b.x)) {
      if (run && rect.x <= run.x + run.w + 1) {
        run = spanningBox([run, rect]);
      } else {
        if (run) runs.push(run);
        run = { ...rect };
      }
    }
    if (run) runs.push(run);
  }
  return runs;
}

/** The parts of the new boxes that the page's markups of this type and colour do not cover yet. */
export function subtractMarked(
  boxes: readonly Box[],
  annots: readonly Annot[],
  type: AnnotType,
  color: string,
  page: number,
): Box[] {
  const marked = annots.flatMap((annot) =>
    annot.page === page && annot.type === type && annot.color === color && 'rects' in annot
      ? annot.rects
      : [],
  );
  if (marked.length === 0) return [...boxes];

  return boxes.flatMap((box) => {
    const onLine = marked.filter(
      (m) => onSameLine(box, m) && Math.min(box.h, m.h) / Math.max(box.h, m.h) > 0.5,
    );
    if (onLine.length === 0) {
      const covered = marked.some((m) => intersectionArea(box, m) >= 0.8 * area(box));
      return covered ? [] : [box];
    }
    let pieces: [number, number][] = [[box.x, box.x + box.w]];
    for (const m of onLine) {
      const [cutFrom, cutTo] = [m.x, m.x + m.w];
      pieces = pieces.flatMap(([from, to]): [number, number][] => {
        if (cutTo <= from || cutFrom >= to) return [[from, to]];
        const rest: [number, number][] = [];
        if (cutFrom > from) rest.push([from, cutFrom]);
        if (cutTo < to) rest.push([cutTo, to]);
        return rest;
      });
    }
    return pieces
      .filter(([from, to]) => to - from >= 1)
      .map(([from, to]) => ({ x: from, y: box.y, w: to - from, h: box.h }));
  });
}
