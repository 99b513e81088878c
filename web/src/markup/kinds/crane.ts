// Cranes: the working radius (solid), a second radius (dashed) and the crane icon.

import { pathCommand } from '../numbers';
import type { CraneAnnot, PointMapper } from '../types';
import { pillWidth } from '../labels';
import { lengthLabel } from '../measurement';
import { labelEditor, type MarkupKind } from './kind';
import { drawPill } from './painter';
import { pageScale } from './scale';
import { el, screenPill, styled } from './svg';
import type { Gesture } from './editing';

export const craneKind: MarkupKind<CraneAnnot> = {
  label: { anchor: craneScreenLabelCentre, capitals: true, inLegend: true },
  editor: labelEditor,
  readsPage: true,
  editing: {
    hitArea: (annot) =>
      el('circle', {
        cx: annot.cx,
        cy: annot.cy,
        r: 0.7 * craneIconSize(annot),
        fill: 'transparent',
      }),
    frame: true,
    movable: true,
    handles: ({ cx, cy, r1, r2 }) => [
      { x: cx + r1, y: cy, cursor: 'ew-resize', mode: { kind: 'ring', which: 1 } },
      { x: cx + r2, y: cy, cursor: 'ew-resize', mode: { kind: 'ring', which: 2 } },
    ],
    reshape: (orig, mode, g) => (mode.kind === 'ring' ? reshapeRing(orig, mode.which, g) : orig),
  },
  bounds: ({ cx, cy, r1, r2 }) => {
    const half = Math.max(r1, r2);
    return { x: cx - half, y: cy - half, w: 2 * half, h: 2 * half };
  },
  offset: (annot, dx, dy) => ({ ...annot, cx: annot.cx + dx, cy: annot.cy + dy }),
  turn: (annot, turn) => {
    const [cx, cy] = turn.point(annot.cx, annot.cy);
    return { ...annot, cx, cy };
  },
  drawPdf: (annot, painter) => {
    const { cx, cy, r1, r2, color, opacity, strokeWidth } = annot;
    const scale = pageScale(painter.annots, annot.page);
    const ring = (r: number, dash?: number[]) => {
      painter.ellipse({ x: cx - r, y: cy - r, w: 2 * r, h: 2 * r }, null, {
        color,
        width: 0.75 * strokeWidth,
        opacity,
        ...(dash ? { dash } : {}),
      });
      const text = lengthLabel(r, scale);
      if (text) {
        const d = r * Math.SQRT1_2;
        drawPill(painter, cx + d, cy - d, text, color, opacity, pillWidth(text, painter.u));
      }
    };
    ring(r1);
    ring(r2, [2 * strokeWidth, 2 * strokeWidth]);
    const size = craneIconSize(annot);
    painter.svgPath(cranePath(cx, cy, size, painter.svgPoint), null, {
      color,
      width: Math.max(2, 0.7 * strokeWidth),
      opacity,
      roundCaps: true,
    });
    if (annot.label) {
      const [px, py] = craneLabelCentre(annot, painter.u);
      drawPill(painter, px, py, annot.label, color, opacity, pillWidth(annot.label, painter.u));
    }
  },
  drawSvg: (annot, { pageAnnots, scale: px }) => {
    const { cx, cy, r1, r2, color, opacity, strokeWidth } = annot;
    const scale = pageScale(pageAnnots, annot.page);
    const ring = (r: number, dashed: boolean) => {
      const text = lengthLabel(r, scale);
      const d = r * Math.SQRT1_2;
      return el(
        'g',
        {},
        el('circle', {
          cx,
          cy,
          r,
          fill: 'none',
          stroke: color,
          strokeWidth: 0.75 * strokeWidth,
          strokeDasharray: dashed ? `${2 * strokeWidth} ${2 * strokeWidth}` : undefined,
        }),
        text
          ? styled(screenPill(cx + d, cy - d, text, color, px), { pointerEvents: 'none' })
          : null,
      );
    };
    const size = craneIconSize(annot);
    const reach = r2 * Math.SQRT1_2;
    return el(
      'g',
      { opacity },
      ring(r1, false),
      ring(r2, true),
      el('line', {
        x1: cx,
        y1: cy,
        x2: cx + reach,
        y2: cy - reach,
        stroke: color,
        strokeWidth: 1.2 / px,
        strokeDasharray: `${3 / px} ${3 / px}`,
      }),
      el('path', {
        d: cranePath(cx, cy, size),
        fill: 'none',
        stroke: color,
        strokeWidth: Math.max(2, 0.7 * strokeWidth),
        strokeLinecap: 'round',
        strokeLinejoin: 'round',
      }),
      annot.label
        ? styled(screenPill(...craneScreenLabelCentre(annot, px), annot.label, color, px), {
            cursor: 'text',
          })
        : null,
    );
  },
};

const MIN_RADIUS = 15;
const RING_GAP = 5;

/** A radius dragged to the pointer: never under 15 pt, the inner one kept 5 pt inside the outer. */
function reshapeRing(orig: CraneAnnot, which: 1 | 2, g: Gesture): CraneAnnot {
  const r = Math.max(MIN_RADIUS, Math.hypot(g.x - orig.cx, g.y - orig.cy));
  return which === 1
    ? { ...orig, r1: Math.min(r, orig.r2 - RING_GAP) }
    : { ...orig, r2: Math.max(r, orig.r1 + RING_GAP) };
}

/** The icon's size on a crane markup. */
export function craneIconSize({ r1 }: CraneAnnot): number {
  return Math.min(72, Math.max(24, 0.45 * r1));
}

/** The centre of the label's pill, under the icon, at the page factor u. */
export function craneLabelCentre(annot: CraneAnnot, u: number): [number, number] {
  return [annot.cx, annot.cy + 0.62 * craneIconSize(annot) + 9 * u];
}

/** The label pill's centre on screen at px pixels a point: the pill keeps its pixel size at every zoom. */
export function craneScreenLabelCentre(annot: CraneAnnot, px: number): [number, number] {
  return craneLabelCentre(annot, 1 / px);
}

type Stroke = (string | [number, number])[];

const WHEEL_RADIUS = 0.07;
const KAPPA = 0.5523;

function wheel(u: number, v: number): Stroke {
  const r = WHEEL_RADIUS;
  const k = KAPPA * r;
  // prettier-ignore
  return [
    'M', [u + r, v],
    'C', [u + r, v + k], [u + k, v + r], [u, v + r],
    'C', [u - k, v + r], [u - r, v + k], [u - r, v],
    'C', [u - r, v - k], [u - k, v - r], [u, v - r],
    'C', [u + k, v - r], [u + r, v - k], [u + r, v],
  ];
}

// The icon in unit coordinates, centred on (0, 0).
const CRANE_ICON: Stroke[] = [
  ['M', [-0.4, 0.2], 'L', [0.38, 0.2], 'L', [0.38, 0.32], 'L', [-0.4, 0.32], 'L', [-0.4, 0.2]],
  wheel(-0.26, 0.38),
  wheel(0, 0.38),
  wheel(0.24, 0.38),
  ['M', [-0.4, 0.26], 'L', [-0.5, 0.44]],
  ['M', [-0.545, 0.44], 'L', [-0.455, 0.44]],
  ['M', [0.38, 0.26], 'L', [0.48, 0.44]],
  ['M', [0.435, 0.44], 'L', [0.525, 0.44]],
  ['M', [0.12, 0.2], 'L', [0.12, 0.06], 'L', [0.32, 0.06], 'L', [0.36, 0.2]],
  ['M', [0.18, 0.14], 'L', [-0.36, -0.42]],
  ['M', [0.08, 0.08], 'L', [-0.36, -0.42]],
  ['M', [-0.115, -0.115], 'L', [-0.06, -0.17]],
  ['M', [-0.36, -0.42], 'L', [-0.36, -0.06], 'C', [-0.36, 0.05], [-0.49, 0.03], [-0.47, -0.06]],
];

/** Path text of the crane icon of size `size` centred at (x, y). */
export function cranePath(
  x: number,
  y: number,
  size: number,
  mapper: PointMapper = (px, py) => [px, py],
): string {
  const commands: string[] = [];
  for (const stroke of CRANE_ICON) {
    let letter = '';
    let numbers: number[] = [];
    const flush = () => {
      if (letter) commands.push(pathCommand(letter, ...numbers));
    };
    for (const part of stroke) {
      if (typeof part === 'string') {
        flush();
        letter = part;
        numbers = [];
      } else {
        numbers.push(...mapper(x + part[0] * size, y + part[1] * size));
      }
    }
    flush();
  }
  return commands.join(' ');
}
