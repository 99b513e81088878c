// What every markup kind knows about its records. The drawing and editing
// code of the canvas and the PDF writers add their operations here.

import { offsetPoints, pointsBounds, turnPoints } from '../points';
import type { Annot, Box, CalloutShape, PresetDraft, QuarterTurn } from '../types';
import type { DragMode, Editing } from './editing';
import type { PdfPainter } from './painter';
import type { SvgContext, SvgNode } from './svg';

export interface MarkupKind<A extends Annot = Annot> {
  /** The box the markup covers. */
  bounds(annot: A): Box;
  /** A moved copy, or the record itself for markups that stay where they are. */
  offset(annot: A, dx: number, dy: number): A;
  /**
   * A copy that follows the page's content when the page's origin moves (a
   * crop); `offset` when absent. Markups pinned to page text move here too.
   */
  followPage?(annot: A, dx: number, dy: number): A;
  /**
   * A copy that stays on the same content when its page turns a quarter; what
   * is drawn upright (text, images, pills) stays upright.
   */
  turn(annot: A, turn: QuarterTurn): A;
  /** Draws the markup into PDF content, as flattened copies and other viewers show it. */
  drawPdf(annot: A, painter: PdfPainter): void;
  /** The read-only on-screen drawing, in page points; null draws nothing. */
  drawSvg(annot: A, context: SvgContext): SvgNode | null;
  /**
   * The box the PDF drawing covers before the margin, where it reaches
   * beyond `bounds` (labels, pills, texts beside the box); u is the page's
   * label factor.
   */
  drawingBounds?(annot: A, u: number): Box;
  /** True when its drawing reads the page's other markups (its scale, its ledger). */
  readsPage?: boolean;
  /** Its hit area, selection handles and drags on the canvas. */
  editing: Editing<A>;
  /** Its label, where the kind has one. */
  label?: KindLabel<A>;
  /** What a double-click opens; `scaled`: the page has a scale. */
  editor?(annot: A, scaled: boolean): KindEditor;
  /** Its text is set in a font of its own, which a writer embeds. */
  holdsText?: boolean;
  /** The panel's style group that restyles it when selected. */
  styleGroup?: StyleGroup;
  /** How a tool that draws it makes a new one from a press and a drag. */
  creation?: Creation<A>;
}

export type ShapeStyle = 'outline' | 'fill' | 'both';

/** The style defaults of the markup panel that new markups take. */
export interface NewStyle {
  color: string;
  strokeWidth: number;
  opacity: number;
  fontSize: number;
  fontFamily: string;
  bold: boolean;
  italic: boolean;
  textColor: string;
  calloutShape: Exclude<CalloutShape, 'pin'>;
  shapeStyle: ShapeStyle;
  presetDraft: PresetDraft | null;
}

/** The id, page, colour and opacity every new markup starts with. */
export type MarkupBase = Pick<Annot, 'id' | 'page' | 'color' | 'opacity'>;

export interface Creation<A extends Annot> {
  /** The markup of the type a press at (x, y) starts; s is the page factor its sizes take. */
  start(type: A['type'], x: number, y: number, style: NewStyle, s: number, base: MarkupBase): A;
  /**
   * The handle the drag from the press moves, through the kind's own
   * reshape, as a new markup is resized (either way from the press,
   * squared with Shift).
   */
  drag: DragMode;
  /** Too small to keep at the release. */
  tooSmall(annot: A): boolean;
}

export interface KindLabel<A extends Annot> {
  /** Where the label's editor opens, in page points: on its pill as drawn at px screen pixels a point. */
  anchor(annot: A, px: number): [number, number];
  /** Stored in capitals, as signs on a plan are; else as typed. */
  capitals: boolean;
  /** Listed by its label and colour in the page's legend. */
  inLegend: boolean;
}

export type KindEditor =
  | { kind: 'text' }
  | { kind: 'label' }
  /** The scale dialog for this line, with what an edited scale line holds. */
  | { kind: 'calibrate'; line: CalibrateLine };

/** The reference line of the scale dialog, and what an edited scale line holds to prefill it. */
export interface CalibrateLine {
  /** x1, y1, x2, y2 in page points. */
  line: [number, number, number, number];
  annotId?: string;
  realLength?: number;
  unit?: 'ft' | 'm';
}

export type StyleGroup = 'text' | 'shape';

/** A kind whose double-click opens its label. */
export const labelEditor = (): KindEditor => ({ kind: 'label' });
/** A kind whose double-click opens its text. */
export const textEditor = (): KindEditor => ({ kind: 'text' });

type BoxRecord = Annot & Box;

type Geometry<A extends Annot> = Pick<MarkupKind<A>, 'bounds' | 'offset'>;

/** A box thinner than 3 pt either way is a click's slip, not a markup. */
export const boxTooSmall = (box: Box) => box.w < 3 || box.h < 3;

/** The box of a new box markup at the press, before the drag spans it. */
export const pressedBox = (x: number, y: number): Box => ({ x, y, w: 0, h: 0 });

/** A box markup made from the press by dragging its far corner. */
export function boxCreation<A extends BoxRecord>(start: Creation<A>['start']): Creation<A> {
  return { start, drag: { kind: 'resize', grip: 'se' }, tooSmall: boxTooSmall };
}

/** A markup stored as its own box that moves with x and y. */
export function boxKind<A extends BoxRecord>(): Geometry<A> {
  return {
    bounds: ({ x, y, w, h }) => ({ x, y, w, h }),
    offset: (annot, dx, dy) => ({ ...annot, x: annot.x + dx, y: annot.y + dy }),
  };
}

/** A box turned with the content it covers: width and height change places. */
export function turnedBox(box: Box, turn: QuarterTurn): Box {
  return pointsBounds(turnPoints([box.x, box.y, box.x + box.w, box.y + box.h], turn));
}

/** A box whose centre follows the content, keeping its size, for what is drawn upright. */
export function uprightBox(box: Box, turn: QuarterTurn): Box {
  const [cx, cy] = turn.point(box.x + box.w / 2, box.y + box.h / 2);
  return { x: cx - box.w / 2, y: cy - box.h / 2, w: box.w, h: box.h };
}

/** Turns the box of a box record with the content it covers. */
export function turnBox<A extends BoxRecord>(annot: A, turn: QuarterTurn): A {
  return { ...annot, ...turnedBox(annot, turn) };
}

/** Moves the box of an upright box record with its centre's content. */
export function keepUpright<A extends BoxRecord>(annot: A, turn: QuarterTurn): A {
  return { ...annot, ...uprightBox(annot, turn) };
}

/** A markup that stays on the page text it belongs to: dragging leaves it in place. */
export function pinnedOffset<A extends Annot>(annot: A): A {
  return annot;
}

type TwoPointRecord = Annot & { x1: number; y1: number; x2: number; y2: number };

export function twoPointBounds({ x1, y1, x2, y2 }: TwoPointRecord): Box {
  return pointsBounds([x1, y1, x2, y2]);
}

export function offsetTwoPoints<A extends TwoPointRecord>(annot: A, dx: number, dy: number): A {
  return {
    ...annot,
    x1: annot.x1 + dx,
    y1: annot.y1 + dy,
    x2: annot.x2 + dx,
    y2: annot.y2 + dy,
  };
}

export function turnTwoPoints<A extends TwoPointRecord>(annot: A, turn: QuarterTurn): A {
  const [x1, y1] = turn.point(annot.x1, annot.y1);
  const [x2, y2] = turn.point(annot.x2, annot.y2);
  return { ...annot, x1, y1, x2, y2 };
}

type PointsRecord = Annot & { points: number[] };

/** A markup made of a point list, all of whose points move. */
export function pointsKind<A extends PointsRecord>(): Geometry<A> & Pick<MarkupKind<A>, 'turn'> {
  return {
    bounds: (annot) => pointsBounds(annot.points),
    offset: (annot, dx, dy) => ({ ...annot, points: offsetPoints(annot.points, dx, dy) }),
    turn: (annot, turn) => ({ ...annot, points: turnPoints(annot.points, turn) }),
  };
}

/** Grows a box by m on every side. */
export function grow({ x, y, w, h }: Box, m: number): Box {
  return { x: x - m, y: y - m, w: w + 2 * m, h: h + 2 * m };
}

/** The smallest box holding both. */
export function union(a: Box, b: Box): Box {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return {
    x,
    y,
    w: Math.max(a.x + a.w, b.x + b.w) - x,
    h: Math.max(a.y + a.h, b.y + b.h) - y,
  };
}
