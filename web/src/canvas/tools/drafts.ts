// What each drawing tool makes of a press, the moves that follow and the
// release: pure functions over a draft, in page points. The overlay's hook
// feeds them pointer points and carries out what they return.

import {
  annotBounds,
  newAnnotId,
  polylineLength,
  simplifyPoints,
  smoothPoints,
  type Annot,
  type Box,
  type LArrowAnnot,
  type ToolId,
} from '../../markup';
import type { AnnotStore } from '../../stores/annotStore';
import { snapAngle45 } from '../snapping';

export interface Point {
  x: number;
  y: number;
}

/** The style defaults of the markup store that new markups take. */
export type DrawStyle = Pick<
  AnnotStore,
  | 'color'
  | 'strokeWidth'
  | 'opacity'
  | 'fontSize'
  | 'fontFamily'
  | 'bold'
  | 'italic'
  | 'textColor'
  | 'calloutShape'
  | 'shapeStyle'
  | 'presetDraft'
>;

export interface Draft {
  annot: Annot;
  /** The press point, on the grid when the tool snaps: a box spans from it, so a snapped box is whole cells. */
  anchor: Point;
  /** Free-hand points of a labelled arrow after its start. */
  free: number[];
}

/** Tools whose press point keeps its place off the grid. */
export const UNSNAPPED_TOOLS: ReadonlySet<ToolId> = new Set(['ink', 'leader', 'measure']);

/** The draft a press starts, or null for a tool that draws no draft. */
export function startDraft(
  tool: ToolId,
  page: number,
  p: Point,
  style: DrawStyle,
  s: number,
): Draft | null {
  const base = { id: newAnnotId(), page, color: style.color, opacity: style.opacity };
  const sw = style.strokeWidth;
  const preset = style.presetDraft;
  const presetColor = preset?.color ?? style.color;
  const textStyle = {
    color: style.textColor,
    fontSize: style.fontSize * s,
    fontFamily: style.fontFamily,
    bold: style.bold,
    italic: style.italic,
  };
  const annot = ((): Annot | null => {
    switch (tool) {
      case 'rect':
      case 'ellipse':
        return {
          ...base,
          type: tool,
          x: p.x,
          y: p.y,
          w: 0,
          h: 0,
          strokeWidth: style.shapeStyle === 'fill' ? 0 : sw * s,
          ...(style.shapeStyle === 'outline' ? {} : { fill: style.color }),
          fillOpacity: style.shapeStyle === 'both' ? 0.25 : 1,
        };
      case 'line':
      case 'arrow':
        return { ...base, type: tool, x1: p.x, y1: p.y, x2: p.x, y2: p.y, strokeWidth: sw * s };
      case 'ink':
        return { ...base, type: 'ink', points: [p.x, p.y], strokeWidth: sw * s };
      case 'cloud':
        return {
          ...base,
          type: 'cloudshape',
          x: p.x,
          y: p.y,
          w: 0,
          h: 0,
          strokeWidth: Math.max(sw, 2.5) * s,
        };
      case 'callout':
        return {
          ...base,
          type: 'callout',
          color: presetColor,
          shape: style.calloutShape,
          x: p.x,
          y: p.y,
          w: 0,
          h: 0,
          label: preset?.label ?? '',
          labelDx: 0,
          labelDy: 0,
          strokeWidth: Math.max(sw, 3) * s,
          ...(preset?.icon === 'crane' ? { icon: 'crane' as const } : {}),
        };
      case 'pinlabel':
        return {
          ...base,
          type: 'callout',
          color: presetColor,
          shape: 'pin',
          x: p.x - 5 * s,
          y: p.y - 5 * s,
          w: 10 * s,
          h: 10 * s,
          label: preset?.label ?? '',
          labelDx: 46 * s,
          labelDy: -34 * s,
          strokeWidth: Math.max(sw, 2) * s,
        };
      case 'larrow':
        return {
          ...base,
          type: 'larrow',
          color: presetColor,
          x1: p.x,
          y1: p.y,
          x2: p.x,
          y2: p.y,
          label: preset?.label ?? '',
          strokeWidth: Math.max(sw, 3.5) * s,
          ...(preset?.dashed ? { dashed: true } : {}),
          head: preset ? preset.head : true,
        };
      case 'crane':
        return {
          ...base,
          type: 'crane',
          color: presetColor,
          cx: p.x,
          cy: p.y,
          r1: 0,
          r2: 0,
          label: preset?.label ?? 'CRANE',
          strokeWidth: Math.max(sw, 3) * s,
        };
      case 'text':
        return { ...base, ...textStyle, type: 'text', x: p.x, y: p.y, w: 0, h: 0, text: '' };
      case 'leader':
        return {
          ...base,
          ...textStyle,
          type: 'leader',
          tipX: p.x,
          tipY: p.y,
          x: p.x,
          y: p.y,
          w: 170 * s,
          h: Math.max(44, 2.6 * style.fontSize) * s,
          text: '',
          strokeWidth: Math.max(sw, 2) * s,
        };
      case 'measure':
        return { ...base, type: 'measure', points: [p.x, p.y, p.x, p.y], strokeWidth: 2 };
      default:
        return null;
    }
  })();
  return annot ? { annot, anchor: p, free: [] } : null;
}

/** A box spanned from the anchor to q; Shift makes it square. */
export function spanBox(a: Point, q: Point, shift: boolean): Box {
  let w = Math.abs(q.x - a.x);
  let h = Math.abs(q.y - a.y);
  if (shift) w = h = Math.max(w, h);
  return { x: q.x < a.x ? a.x - w : a.x, y: q.y < a.y ? a.y - h : a.y, w, h };
}

export interface MoveInput {
  /** The pointer, grid-snapped as the tool allows. */
  q: Point;
  /** The pointer point off the grid. */
  raw: Point;
  shift: boolean;
  cornerMode: boolean;
  /** Pulls a box's moving edges onto guides; absent with Shift or while the box is tiny. */
  snapBox?: (box: Box, left: boolean, top: boolean) => Box;
}

const BOX_TYPES: ReadonlySet<string> = new Set(['rect', 'ellipse', 'cloudshape', 'text']);

/** The draft after a pointer move. Measures are moved by the hook, which knows the page's vertices. */
export function moveDraft(draft: Draft, { q, raw, shift, cornerMode, snapBox }: MoveInput): Draft {
  const annot = draft.annot;
  const isBox = BOX_TYPES.has(annot.type) || (annot.type === 'callout' && annot.shape !== 'pin');
  if (isBox && 'w' in annot) {
    let box = spanBox(draft.anchor, q, shift);
    if (!shift && (box.w > 2 || box.h > 2) && snapBox) {
      box = snapBox(box, q.x < draft.anchor.x, q.y < draft.anchor.y);
    }
    return { ...draft, annot: { ...annot, ...box } };
  }
  switch (annot.type) {
    case 'line':
    case 'arrow': {
      const [x2, y2] = shift ? snapAngle45(annot.x1, annot.y1, q.x, q.y) : [q.x, q.y];
      return { ...draft, annot: { ...annot, x2, y2 } };
    }
    case 'larrow': {
      if (cornerMode) {
        const via = annot.via ?? [];
        const fx = via.length >= 2 ? via[via.length - 2]! : annot.x1;
        const fy = via.length >= 2 ? via[via.length - 1]! : annot.y1;
        const [x2, y2] = shift ? snapAngle45(fx, fy, q.x, q.y) : [q.x, q.y];
        return { ...draft, annot: { ...annot, x2, y2 } };
      }
      if (shift) {
        const [x2, y2] = snapAngle45(annot.x1, annot.y1, q.x, q.y);
        return { ...draft, free: [], annot: { ...withoutVia(annot), x2, y2 } };
      }
      const free = [...draft.free, q.x, q.y];
      const path = simplifyPoints(smoothPoints([annot.x1, annot.y1, ...free]), 4);
      const via = path.length > 4 ? path.slice(2, -2) : undefined;
      const annotNext = { ...withoutVia(annot), ...(via ? { via } : {}), x2: q.x, y2: q.y };
      return { ...draft, free, annot: annotNext };
    }
    case 'crane': {
      const r1 = Math.hypot(q.x - annot.cx, q.y - annot.cy);
      return { ...draft, annot: { ...annot, r1, r2: 1.4 * r1 } };
    }
    case 'ink':
      return { ...draft, annot: { ...annot, points: [...annot.points, raw.x, raw.y] } };
    case 'leader':
      return { ...draft, annot: { ...annot, x: raw.x, y: raw.y } };
    default:
      return draft;
  }
}

export type AfterCommit = 'textEditor' | 'labelEditor' | 'endPreset' | null;

export type Release =
  /** Nothing is added. */
  | { kind: 'drop' }
  /** A labelled arrow released without a drag: its corners are clicked next. */
  | { kind: 'corners'; draft: Draft }
  | { kind: 'add'; annot: Annot; then: AfterCommit; showBox: boolean };

/** The release of a press-move-release gesture: click defaults, minimum sizes and what opens after. */
export function finishDraft(draft: Draft, s: number): Release {
  let annot = draft.annot;
  const b = annotBounds(annot);
  if (annot.type === 'larrow' && b.w < 2 && b.h < 2) {
    return { kind: 'corners', draft: { ...draft, annot: { ...annot, sharp: true } } };
  }
  let showBox = true;
  if (annot.type === 'crane' && annot.r1 < 15 * s) annot = { ...annot, r1: 70 * s, r2: 98 * s };
  if (annot.type === 'text' && (annot.w < 20 * s || annot.h < 14 * s)) {
    annot = {
      ...annot,
      y: annot.y - (1.25 * annot.fontSize) / 2,
      w: 180 * s,
      h: Math.max(36 * s, 2.2 * annot.fontSize),
    };
    showBox = false;
  }
  if (tooSmall(annot)) return { kind: 'drop' };
  return { kind: 'add', annot, then: afterCommit(annot), showBox };
}

function tooSmall(annot: Annot): boolean {
  const b = annotBounds(annot);
  switch (annot.type) {
    case 'rect':
    case 'ellipse':
    case 'callout':
    case 'cloudshape':
      return b.w < 3 || b.h < 3;
    case 'line':
    case 'arrow':
    case 'larrow':
      return b.w < 2 && b.h < 2;
    case 'ink':
      return annot.points.length < 4;
    default:
      return false;
  }
}

function afterCommit(annot: Annot): AfterCommit {
  if ((annot.type === 'callout' || annot.type === 'larrow') && !annot.label) return 'labelEditor';
  if (annot.type === 'text' || annot.type === 'leader') return 'textEditor';
  if (annot.type === 'crane') return 'endPreset';
  return null;
}

function withoutVia(annot: LArrowAnnot): LArrowAnnot {
  const copy = { ...annot };
  delete copy.via;
  return copy;
}

/** A corner-mode press: the current end becomes a corner. */
export function addCorner(draft: Draft): Draft {
  const annot = draft.annot;
  if (annot.type !== 'larrow') return draft;
  return { ...draft, annot: { ...annot, via: [...(annot.via ?? []), annot.x2, annot.y2] } };
}

/** The arrow that corner mode ends with, or null when it is no more than a click. */
export function finishCorners(draft: Draft | null): Annot | null {
  const annot = draft?.annot;
  if (annot?.type !== 'larrow') return null;
  const via = [...(annot.via ?? [])];
  let [x2, y2] = [annot.x2, annot.y2];
  if (via.length >= 2) {
    y2 = via.pop()!;
    x2 = via.pop()!;
  }
  while (via.length >= 2 && Math.hypot(via[via.length - 2]! - x2, via[via.length - 1]! - y2) <= 2) {
    via.length -= 2;
  }
  if (via.length === 0 && Math.hypot(x2 - annot.x1, y2 - annot.y1) <= 4) return null;
  return { ...withoutVia(annot), ...(via.length > 0 ? { via } : {}), x2, y2 };
}

/** A measurement's points without trailing near-twins, or null when too short to keep. */
export function measurePoints(points: readonly number[]): number[] | null {
  const kept = [...points];
  while (
    kept.length >= 4 &&
    Math.hypot(
      kept[kept.length - 2]! - kept[kept.length - 4]!,
      kept[kept.length - 1]! - kept[kept.length - 3]!,
    ) <= 2
  ) {
    kept.length -= 2;
  }
  return kept.length >= 4 && polylineLength(kept) > 4 ? kept : null;
}

/** The nearest vertex of the page's measures and scale ends within reach, else the point itself. */
export function snapMeasurePoint(
  p: Point,
  annots: readonly Annot[],
  reach: number,
  exceptId?: string,
): { point: Point; snapped: boolean } {
  let best: Point | null = null;
  let bestDistance = reach;
  const consider = (x: number, y: number) => {
    const distance = Math.hypot(x - p.x, y - p.y);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = { x, y };
    }
  };
  for (const annot of annots) {
    if (annot.id === exceptId) continue;
    if (annot.type === 'measure') {
      for (let i = 0; i + 1 < annot.points.length; i += 2)
        consider(annot.points[i]!, annot.points[i + 1]!);
    } else if (annot.type === 'scale') {
      consider(annot.x1, annot.y1);
      consider(annot.x2, annot.y2);
    }
  }
  return best ? { point: best, snapped: true } : { point: p, snapped: false };
}

/** m turned about the previous point to the nearest multiple of 15°, its distance kept. */
export function snapAngle15(from: Point, m: Point): Point {
  const dx = m.x - from.x;
  const dy = m.y - from.y;
  const length = Math.hypot(dx, dy);
  if (length === 0) return m;
  const step = Math.PI / 12;
  const angle = Math.round(Math.atan2(dy, dx) / step) * step;
  return { x: from.x + length * Math.cos(angle), y: from.y + length * Math.sin(angle) };
}
