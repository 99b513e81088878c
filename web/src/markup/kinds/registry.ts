// Every markup type and the module that knows it. The functions the rest of
// the page calls look a record's type up here; nothing else switches on types.

import type { Annot, AnnotOf, AnnotType, Box, QuarterTurn } from '../types';
import { calloutKind } from './callout';
import { cloudShapeKind } from './cloudshape';
import { craneKind } from './crane';
import { formFieldKind } from './formfield';
import { inkKind } from './ink';
import type { Editing } from './editing';
import type { Creation, KindEditor, KindLabel, MarkupKind, StyleGroup } from './kind';
import type { PdfPainter } from './painter';
import type { SvgContext, SvgNode } from './svg';
import { larrowKind } from './larrow';
import { leaderKind } from './leader';
import { legendKind } from './legend';
import { lineKind } from './line';
import { ledgerKind } from './mledger';
import { measureKind } from './measure';
import { noteKind } from './note';
import { scaleKind } from './scale';
import { shapeKind } from './shape';
import { signatureKind } from './signature';
import { stampKind } from './stamp';
import { textKind } from './text';
import { textEditKind } from './textedit';
import { textMarkupKind } from './textMarkup';

type KindTable = { [T in AnnotType]: MarkupKind<AnnotOf<T>> };

const KINDS: KindTable = {
  rect: shapeKind,
  ellipse: shapeKind,
  line: lineKind,
  arrow: lineKind,
  ink: inkKind,
  highlight: textMarkupKind,
  underline: textMarkupKind,
  strikeout: textMarkupKind,
  text: textKind,
  textedit: textEditKind,
  note: noteKind,
  stamp: stampKind,
  signature: signatureKind,
  callout: calloutKind,
  cloudshape: cloudShapeKind,
  larrow: larrowKind,
  leader: leaderKind,
  legend: legendKind,
  scale: scaleKind,
  measure: measureKind,
  crane: craneKind,
  mledger: ledgerKind,
  formfield: formFieldKind,
};

export const ANNOT_TYPES = Object.keys(KINDS) as AnnotType[];

/**
 * The module of a record's type, or null for a type this version does not know
 * (a record read from a file written by a later version). Own keys only, so a
 * type such as "constructor" never reaches the object's prototype.
 */
export function kindOf(annot: Annot): MarkupKind | null {
  const type: string = annot.type;
  return Object.hasOwn(KINDS, type) ? KINDS[type as AnnotType] : null;
}

/** The box the markup covers; an empty box at the origin for an unknown type. */
export function annotBounds(annot: Annot): Box {
  return kindOf(annot)?.bounds(annot) ?? { x: 0, y: 0, w: 0, h: 0 };
}

/** A moved copy, or the same record for the types that stay in place (and unknown ones). */
export function offsetAnnot<A extends Annot>(annot: A, dx: number, dy: number): A {
  const kind = kindOf(annot);
  return kind ? (kind.offset(annot, dx, dy) as A) : annot;
}

/** A copy that stays over the same page content when the page's origin moves by (dx, dy). */
export function followPage<A extends Annot>(annot: A, dx: number, dy: number): A {
  const kind = kindOf(annot);
  if (!kind) return annot;
  return (kind.followPage ? kind.followPage(annot, dx, dy) : kind.offset(annot, dx, dy)) as A;
}

/** A copy that stays on its content when its page turns a quarter; an unknown type stays as it is. */
export function turnAnnot<A extends Annot>(annot: A, turn: QuarterTurn): A {
  const kind = kindOf(annot);
  return kind ? (kind.turn(annot, turn) as A) : annot;
}

/** Draws the markup into PDF content; an unknown type draws nothing. */
export function drawAnnotPdf(annot: Annot, painter: PdfPainter): void {
  kindOf(annot)?.drawPdf(annot, painter);
}

/** The box the PDF drawing covers, before any margin; u is the page's label factor. */
export function drawingBounds(annot: Annot, u: number): Box {
  const kind = kindOf(annot);
  return kind?.drawingBounds?.(annot, u) ?? annotBounds(annot);
}

/**
 * The read-only on-screen drawing; null for an unknown type, nothing to draw,
 * or a record its kind cannot draw: one bad record never takes the page down.
 */
export function drawAnnotSvg(annot: Annot, context: SvgContext): SvgNode | null {
  try {
    return kindOf(annot)?.drawSvg(annot, context) ?? null;
  } catch (error) {
    console.warn(`Markup ${annot.id} not drawn:`, error);
    return null;
  }
}

/** Whether the markup's drawing changes with the page's other markups. */
export function readsPage(annot: Annot): boolean {
  return kindOf(annot)?.readsPage ?? false;
}

/** How the canvas edits the markup; null for an unknown type, which stays untouchable. */
export function editingOf(annot: Annot): Editing<Annot> | null {
  return kindOf(annot)?.editing ?? null;
}

/** How a tool makes a new markup of the type, where its kind says. */
export function creationOf(type: AnnotType): Creation<Annot> | null {
  return (KINDS[type] as MarkupKind).creation ?? null;
}

/** The markup's label, where its kind has one. */
export function labelOf(annot: Annot): KindLabel<Annot> | null {
  return kindOf(annot)?.label ?? null;
}

/** What a double-click on the markup opens; null for a kind without an editor. */
export function editorOf(annot: Annot, scaled: boolean): KindEditor | null {
  return kindOf(annot)?.editor?.(annot, scaled) ?? null;
}

/** Its text is set in a font of its own. */
export function holdsText(annot: Annot): boolean {
  return kindOf(annot)?.holdsText ?? false;
}

/** The panel's style group that restyles the markup when selected. */
export function styleGroupOf(annot: Annot): StyleGroup | null {
  return kindOf(annot)?.styleGroup ?? null;
}
