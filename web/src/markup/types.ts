// The markup model: plain, immutable records in PDF points, measured from the
// top-left corner of the page's visible box as displayed (rotation applied).

/** Top-left corner, width and height. */
export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A flat list x0, y0, x1, y1, ... */
export type PointList = readonly number[];

/** A quarter turn of a page's content about the page, in the coordinates of the page before it. */
export interface QuarterTurn {
  /** Where a point of the page lands. */
  point(x: number, y: number): [number, number];
  /** Where a direction points. */
  vector(dx: number, dy: number): [number, number];
}

/** Turns page coordinates into another space (the PDF writers pass one). */
export type PointMapper = (x: number, y: number) => [number, number];

interface AnnotBase {
  /** "a-" followed by a random UUID. */
  id: string;
  /** From 1. */
  page: number;
  /** "#" and six hexadecimal digits. */
  color: string;
  opacity: number;
}

interface BoxFields {
  x: number;
  y: number;
  w: number;
  h: number;
}

interface TextStyle {
  fontSize: number;
  /** A font key; "helvetica" when absent. */
  fontFamily?: string;
  bold?: boolean;
  italic?: boolean;
}

export interface ShapeAnnot extends AnnotBase, BoxFields {
  type: 'rect' | 'ellipse';
  /** 0 for a solid fill without outline. */
  strokeWidth: number;
  fill?: string;
  fillOpacity?: number;
}

export interface LineAnnot extends AnnotBase {
  type: 'line' | 'arrow';
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  strokeWidth: number;
}

export interface InkAnnot extends AnnotBase {
  type: 'ink';
  points: number[];
  strokeWidth: number;
}

export interface TextMarkupAnnot extends AnnotBase {
  type: 'highlight' | 'underline' | 'strikeout';
  /** One box per run of marked text. */
  rects: Box[];
}

export interface TextAnnot extends AnnotBase, BoxFields, TextStyle {
  type: 'text';
  /** Lines separated by a line feed. */
  text: string;
  /** Group id shared by the text markups of one batch-stamp run. */
  batch?: string;
  /** True once a batch markup was moved on its own. */
  detached?: boolean;
}

/** Replacement of existing page text. */
export interface TextEditAnnot extends AnnotBase, BoxFields, TextStyle {
  type: 'textedit';
  text: string;
  lineHeight: number;
  /** Colour that covers the old text. */
  bg: string;
  /** Offset from y to the first baseline. */
  baseline: number;
  /** Offset from x to the text. */
  indent: number;
}

export interface NoteAnnot extends AnnotBase {
  type: 'note';
  /** Top-left corner of the 20 × 20 icon. */
  x: number;
  y: number;
  text: string;
  author?: string;
}

export interface StampAnnot extends AnnotBase, BoxFields {
  type: 'stamp';
  /** Data URL of an image stamp. */
  imageData?: string;
  /** Text of a badge stamp. */
  label?: string;
}

export interface SignatureAnnot extends AnnotBase, BoxFields {
  type: 'signature';
  imageData: string;
  dateText?: string;
}

export type CalloutShape = 'circle' | 'box' | 'cloud' | 'pin';

export interface CalloutAnnot extends AnnotBase, BoxFields {
  type: 'callout';
  shape: CalloutShape;
  label: string;
  /** Offset of the label pill's centre from the box centre. */
  labelDx: number;
  labelDy: number;
  strokeWidth: number;
  icon?: 'crane';
}

export interface CloudShapeAnnot extends AnnotBase, BoxFields {
  type: 'cloudshape';
  strokeWidth: number;
}

/** A labelled arrow. */
export interface LArrowAnnot extends AnnotBase {
  type: 'larrow';
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  /** Points the path passes through, in order. */
  via?: number[];
  label: string;
  labelDx?: number;
  labelDy?: number;
  strokeWidth: number;
  dashed?: boolean;
  head: boolean;
  /** Straight segments instead of a smooth curve. */
  sharp?: boolean;
}

export interface LeaderAnnot extends AnnotBase, BoxFields, TextStyle {
  type: 'leader';
  tipX: number;
  tipY: number;
  text: string;
  strokeWidth: number;
}

export interface LegendEntry {
  label: string;
  color: string;
}

export interface LegendAnnot extends AnnotBase, BoxFields {
  type: 'legend';
  entries: LegendEntry[];
}

export type LengthUnit = 'ft' | 'm';

/** The page's calibration line. */
export interface ScaleAnnot extends AnnotBase {
  type: 'scale';
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  realLength: number;
  unit: LengthUnit;
}

export interface MeasureAnnot extends AnnotBase {
  type: 'measure';
  points: number[];
  strokeWidth: number;
  label?: string;
}

export interface CraneAnnot extends AnnotBase {
  type: 'crane';
  cx: number;
  cy: number;
  /** Working radius, drawn solid. */
  r1: number;
  /** Second radius, drawn dashed. */
  r2: number;
  label?: string;
  strokeWidth: number;
}

/** The measurement ledger box; its drawn height follows the page's ledger. */
export interface LedgerAnnot extends AnnotBase, BoxFields {
  type: 'mledger';
}

export type FormFieldKind =
  | 'text'
  | 'textarea'
  | 'checkbox'
  | 'radio'
  | 'dropdown'
  | 'date'
  | 'number'
  | 'phone'
  | 'signature'
  | 'initials';

export type FieldFormat = 'phone' | 'ssn' | 'zip' | 'email' | 'currency' | 'number' | 'regex';

export interface FormFieldAnnot extends AnnotBase, BoxFields {
  type: 'formfield';
  kind: FormFieldKind;
  label?: string;
  name: string;
  /** True once the name was typed by hand; else it follows the label. */
  nameCustom?: boolean;
  showLabel?: boolean;
  labelSize?: number;
  labelFont?: string;
  labelBold?: boolean;
  labelItalic?: boolean;
  required?: boolean;
  options?: string[];
  format?: FieldFormat;
  regex?: string;
  fieldFontSize?: number;
  /** Position in the tab order, from 0; absent = reading order. */
  tabOrder?: number;
  signer?: string;
  signerColor?: string;
  /** The name of the document's own field this one stands for, when it was adopted from it. */
  nativeName?: string;
}

export type Annot =
  | ShapeAnnot
  | LineAnnot
  | InkAnnot
  | TextMarkupAnnot
  | TextAnnot
  | TextEditAnnot
  | NoteAnnot
  | StampAnnot
  | SignatureAnnot
  | CalloutAnnot
  | CloudShapeAnnot
  | LArrowAnnot
  | LeaderAnnot
  | LegendAnnot
  | ScaleAnnot
  | MeasureAnnot
  | CraneAnnot
  | LedgerAnnot
  | FormFieldAnnot;

export type AnnotType = Annot['type'];

/** The record of one type. */
export type AnnotOf<T extends AnnotType> = Annot extends infer A
  ? A extends { type: infer U }
    ? T extends U
      ? A
      : never
    : never
  : never;

export interface Signer {
  name: string;
  color: string;
}

/** A site preset being placed. */
export interface PresetDraft {
  label: string;
  color: string;
  dashed: boolean;
  head: boolean;
  icon?: string;
}

/** Real units per point of a calibrated page. */
export interface MeasureScale {
  unitsPerPt: number;
  unit: LengthUnit;
}
