// Callouts: a circle, box, cloud or pin with a label pill beside it.

import { PILL_HEIGHT, pillWidth } from '../labels';
import type { CalloutAnnot } from '../types';
import { cloudPath, drawCloud } from './cloudshape';
import { cranePath } from './crane';
import { boxKind, labelEditor, turnedBox, union, type MarkupKind } from './kind';
import { drawPill } from './painter';
import { el, labelPart, labelPill, pillShows, styled } from './svg';
import { boxEditing, hitStroke } from './editing';

/** Size of the crane icon that a callout with icon "crane" draws in its box. */
export function calloutCraneIconSize({ w, h }: CalloutAnnot): number {
  return 0.58 * Math.min(w, h);
}

// Shapes are hit over their inside; a pin over its disc. The crane icon takes no press.
const calloutBoxEditing = boxEditing<CalloutAnnot>((annot, width, u) => {
  const { x, y, w, h } = annot;
  const cx = x + w / 2;
  const cy = y + h / 2;
  if (annot.shape === 'pin') return el('circle', { cx, cy, r: 12 * u, fill: 'transparent' });
  const outline =
    annot.shape === 'circle'
      ? el('ellipse', { cx, cy, rx: w / 2, ry: h / 2 })
      : annot.shape === 'box'
        ? el('rect', { x, y, width: w, height: h })
        : el('path', { d: cloudPath(x, y, w, h) });
  return hitStroke(outline, width, true);
});

export const calloutKind: MarkupKind<CalloutAnnot> = {
  label: {
    anchor: (annot) => [
      annot.x + annot.w / 2 + annot.labelDx,
      annot.y + annot.h / 2 + annot.labelDy,
    ],
    capitals: true,
    inLegend: true,
  },
  editor: labelEditor,
  editing: {
    ...calloutBoxEditing,
    reshape: (orig, mode, g) =>
      mode.kind === 'label'
        ? { ...orig, labelDx: orig.labelDx + g.dx, labelDy: orig.labelDy + g.dy }
        : calloutBoxEditing.reshape!(orig, mode, g),
  },
  ...boxKind<CalloutAnnot>(),
  turn: (annot, turn) => {
    const [labelDx, labelDy] = turn.vector(annot.labelDx, annot.labelDy);
    return { ...annot, ...turnedBox(annot, turn), labelDx, labelDy };
  },
  drawPdf: (annot, painter) => {
    const { x, y, w, h, color, opacity, strokeWidth, label, labelDx, labelDy } = annot;
    const { u } = painter;
    const cx = x + w / 2;
    const cy = y + h / 2;
    const px = cx + labelDx;
    const py = cy + labelDy;
    const width = pillWidth(label, u);
    const outside =
      Math.abs(labelDx) > w / 2 + width / 2 - 6 * u || Math.abs(labelDy) > h / 2 + 3 * u;
    if (label && outside) {
      painter.line(cx, cy, px, py, { color, width: Math.max(1.2, 0.4 * strokeWidth), opacity });
    }
    const stroke = { color, width: strokeWidth, opacity };
    if (annot.shape === 'pin') {
      const r = 4.5 * u;
      painter.ellipse({ x: cx - r, y: cy - r, w: 2 * r, h: 2 * r }, { color, opacity }, null);
    } else if (annot.shape === 'circle') painter.ellipse(annot, null, stroke);
    else if (annot.shape === 'box') painter.rect(annot, null, stroke);
    else drawCloud(painter, annot, stroke);
    if (annot.icon === 'crane') {
      painter.svgPath(cranePath(cx, cy, calloutCraneIconSize(annot), painter.svgPoint), null, {
        color,
        width: Math.max(1.5, 0.7 * strokeWidth),
        opacity,
        roundCaps: true,
      });
    }
    if (label) drawPill(painter, px, py, label, color, opacity, width);
  },
  drawingBounds: (annot, u) => {
    const box = { x: annot.x, y: annot.y, w: annot.w, h: annot.h };
    if (!annot.label) return box;
    const width = pillWidth(annot.label, u);
    const px = annot.x + annot.w / 2 + annot.labelDx;
    const py = annot.y + annot.h / 2 + annot.labelDy;
    return union(box, { x: px - width / 2, y: py - 9 * u, w: width, h: 18 * u });
  },
  drawSvg: (annot, context) => {
    const u = context.unit;
    const { x, y, w, h, color, opacity, strokeWidth, label, labelDx, labelDy } = annot;
    const cx = x + w / 2;
    const cy = y + h / 2;
    const outline = { fill: 'transparent', stroke: color, strokeWidth };
    const shape =
      annot.shape === 'pin'
        ? [
            el('circle', { cx, cy, r: 12 * u, fill: 'transparent' }),
            el('circle', { cx, cy, r: 4.5 * u, fill: color }),
          ]
        : [
            annot.shape === 'circle'
              ? el('ellipse', { cx, cy, rx: w / 2, ry: h / 2, ...outline })
              : annot.shape === 'box'
                ? el('rect', { x, y, width: w, height: h, ...outline })
                : el('path', { d: cloudPath(x, y, w, h), ...outline }),
          ];
    const shows = pillShows(annot, context);
    const standsOff =
      Math.abs(labelDx) > w / 2 + pillWidth(label, u) / 2 - 6 * u ||
      Math.abs(labelDy) > h / 2 + (PILL_HEIGHT * u) / 2 - 6 * u;
    return el(
      'g',
      { opacity },
      shows && standsOff
        ? el('line', {
            x1: cx,
            y1: cy,
            x2: cx + labelDx,
            y2: cy + labelDy,
            stroke: color,
            strokeWidth: Math.max(1.2, 0.4 * strokeWidth),
          })
        : null,
      ...shape,
      annot.icon === 'crane'
        ? styled(
            el('path', {
              d: cranePath(cx, cy, calloutCraneIconSize(annot)),
              fill: 'none',
              stroke: color,
              strokeWidth: Math.max(1.5, 0.7 * strokeWidth),
              strokeLinecap: 'round',
              strokeLinejoin: 'round',
            }),
            { pointerEvents: 'none' },
          )
        : null,
      shows ? labelPart(labelPill(cx + labelDx, cy + labelDy, label, color, u)) : null,
    );
  },
};
