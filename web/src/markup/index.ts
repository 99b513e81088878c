// The markup model and its geometry: what the canvas, panels, renderers and
// PDF writers share, so that they agree to the point.

export * from './types';
export { byPage } from './byPage';
export { MARKUP_COLORS, SIGNER_COLORS, signerColor } from './colors';
export { newAnnotId } from './ids';
export { labelScale, pillWidth, PILL_FONT_SIZE, PILL_HEIGHT } from './labels';
export { formatLength, lengthLabel } from './measurement';
export { plainNumber } from './numbers';
export { turnsBetween } from './turns';
export {
  composeAffine,
  polylineLength,
  polylineMidpoint,
  simplifyPoints,
  smoothPoints,
  type Affine,
} from './points';
export {
  annotBounds,
  ANNOT_TYPES,
  creationOf,
  drawAnnotPdf,
  drawAnnotSvg,
  drawingBounds,
  editingOf,
  editorOf,
  followPage,
  holdsText,
  kindOf,
  labelOf,
  offsetAnnot,
  readsPage,
  styleGroupOf,
  turnAnnot,
} from './kinds/registry';
export { boxTooSmall } from './kinds/kind';
export type { KindEditor, MarkupBase, NewStyle, ShapeStyle, StyleGroup } from './kinds/kind';
export {
  arrowHeadPoints,
  LABEL_FONT,
  LABEL_PART,
  labelPill,
  TEXT_PLACEHOLDER,
  type SvgContext,
  type SvgNode,
} from './kinds/svg';
export {
  CREATING_RESIZE,
  gripEdges,
  MIN_RESIZE,
  type Corner,
  type Edges,
  type DragMode,
  type Grip,
  type Editing,
  type Gesture,
  type Handle,
} from './kinds/editing';
export type { FillStyle, PdfPainter, Rgb, StrokeStyle, TextStyle } from './kinds/painter';
export { faceOfStyle } from './kinds/painter';
export { calloutCraneIconSize } from './kinds/callout';
export { CLOUD_RADIUS, cloudPath } from './kinds/cloudshape';
export { craneIconSize, craneLabelCentre, cranePath } from './kinds/crane';
export {
  fieldNameOf,
  fieldTextSize,
  isSigningField,
  readingOrderKey,
  showsLabel,
  boxSignedOver,
  signedOver,
  slugify,
  tabOrderKey,
} from './kinds/formfield';
export {
  larrowDrawingPoints,
  larrowHeadLength,
  larrowLastSegment,
  larrowPath,
  larrowPoints,
} from './kinds/larrow';
export { leaderAnchor } from './kinds/leader';
export { followLegends, legendEntries, legendSize } from './legends';
export { measureLabel, NOT_CALIBRATED, SET_SCALE } from './kinds/measure';
export {
  LEDGER_TITLE,
  ledgerHeight,
  measurementLedger,
  type LedgerLine,
  type MeasurementLedger,
} from './kinds/mledger';
export { NOTE_ICON_SIZE } from './kinds/note';
export { pageScale } from './kinds/scale';
export { mergeLineRects, subtractMarked } from './kinds/textMarkup';
export { POINTER_ROUTES, RESTING_TOOL, type PointerRoute, type ToolId } from './tools';
export { textBoxHeight, wrapLines, type TextMeasure } from './wrap';
