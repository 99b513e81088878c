// Markup records read back from a file are outside input: each must be a
// whole record of a known type before it reaches the store, so a damaged or
// foreign sidecar can never put a value of the wrong type under the canvas.

import { ANNOT_TYPES, type AnnotType } from '../../markup';
import { fitsPixelBound, MAX_MARKUP_IMAGE_PIXELS } from '../../markup/pictures';
import { isRecord } from '../../stores/records';

/**
 * Bounds of what one saved markup may hold, far beyond any markup made here
 * and small enough that drawing, saving and the PDF numbers stay sound. A
 * record beyond them is kept as it stands, unread.
 */
export const SAVED_MARKUP_LIMITS = {
  /** Coordinates and sizes in points: twice the largest page a PDF may have. */
  extent: 28_800,
  /** A text box's, a leader's or a note's text, wrapped in lines. */
  textLength: 10_000,
  /**
   * Every other text (labels, names), and the longest run of a text without
   * a blank: the window lays a line out in a time that grows with the square
   * of its length (a run of 3,000 letters held it 4 s).
   */
  lineLength: 500,
  listLength: 20_000,
  /** A stamp's or signature's picture, by the pixel size its header declares. */
  imagePixels: MAX_MARKUP_IMAGE_PIXELS,
  imageUrlLength: 48 * 1024 * 1024,
};

type Check = (value: unknown) => boolean;

const isFiniteNumber: Check = (v) => typeof v === 'number' && Number.isFinite(v);
const isNumber: Check = (v) =>
  isFiniteNumber(v) && Math.abs(v as number) <= SAVED_MARKUP_LIMITS.extent;
const isFraction: Check = (v) => isFiniteNumber(v) && (v as number) >= 0 && (v as number) <= 1;
const isText: Check = (v) => typeof v === 'string' && v.length <= SAVED_MARKUP_LIMITS.lineLength;
const LONG_RUN = new RegExp(`\\S{${SAVED_MARKUP_LIMITS.lineLength + 1}}`);
const isWrappedText: Check = (v) =>
  typeof v === 'string' && v.length <= SAVED_MARKUP_LIMITS.textLength && !LONG_RUN.test(v);
const isBoolean: Check = (v) => typeof v === 'boolean';
const isColor: Check = (v) => typeof v === 'string' && /^#[0-9a-f]{6}$/i.test(v);
const isImageUrl: Check = (v) => {
  if (typeof v !== 'string' || v.length > SAVED_MARKUP_LIMITS.imageUrlLength) return false;
  if (!/^data:image\/(png|jpeg|jpg);base64,[A-Za-z0-9+/=\s]*$/.test(v)) return false;
  const bytes = dataUrlBytes(v);
  return bytes !== null && fitsPixelBound(bytes, { pixels: SAVED_MARKUP_LIMITS.imagePixels });
};

/** The picture's bytes, or null when its payload is not base64. */
function dataUrlBytes(url: string): Uint8Array | null {
  try {
    return Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}
const listOf =
  (item: Check): Check =>
  (v) =>
    Array.isArray(v) && v.length <= SAVED_MARKUP_LIMITS.listLength && v.every(item);
const oneOf =
  (...values: string[]): Check =>
  (v) =>
    typeof v === 'string' && values.includes(v);
const isBox: Check = (v) => isRecord(v) && ['x', 'y', 'w', 'h'].every((k) => isNumber(v[k]));
const isLegendEntry: Check = (v) => isRecord(v) && isText(v.label) && isColor(v.color);

type Fields = Record<string, Check>;

const BOX: Fields = { x: isNumber, y: isNumber, w: isNumber, h: isNumber };
const TWO_POINTS: Fields = { x1: isNumber, y1: isNumber, x2: isNumber, y2: isNumber };
const TEXT_STYLE: Fields = { fontSize: isNumber };
const TEXT_STYLE_OPTIONAL: Fields = { fontFamily: isText, bold: isBoolean, italic: isBoolean };

interface Shape {
  required: Fields;
  optional?: Fields;
}

const FIELD_KINDS = [
  'text',
  'textarea',
  'checkbox',
  'radio',
  'dropdown',
  'date',
  'number',
  'phone',
  'signature',
  'initials',
];
const FIELD_FORMATS = ['phone', 'ssn', 'zip', 'email', 'currency', 'number', 'regex'];

const SHAPES: Record<AnnotType, Shape> = {
  rect: shape(),
  ellipse: shape(),
  line: { required: { ...TWO_POINTS, strokeWidth: isNumber } },
  arrow: { required: { ...TWO_POINTS, strokeWidth: isNumber } },
  ink: { required: { points: listOf(isNumber), strokeWidth: isNumber } },
  highlight: { required: { rects: listOf(isBox) } },
  underline: { required: { rects: listOf(isBox) } },
  strikeout: { required: { rects: listOf(isBox) } },
  text: {
    required: { ...BOX, ...TEXT_STYLE, text: isWrappedText },
    optional: { ...TEXT_STYLE_OPTIONAL, batch: isText, detached: isBoolean },
  },
  textedit: {
    required: {
      ...BOX,
      ...TEXT_STYLE,
      text: isWrappedText,
      lineHeight: isNumber,
      bg: isColor,
      baseline: isNumber,
      indent: isNumber,
    },
    optional: TEXT_STYLE_OPTIONAL,
  },
  note: {
    required: { x: isNumber, y: isNumber, text: isWrappedText },
    optional: { author: isText },
  },
  stamp: { required: BOX, optional: { imageData: isImageUrl, label: isText } },
  signature: { required: { ...BOX, imageData: isImageUrl }, optional: { dateText: isText } },
  callout: {
    required: {
      ...BOX,
      shape: oneOf('circle', 'box', 'cloud', 'pin'),
      label: isText,
      labelDx: isNumber,
      labelDy: isNumber,
      strokeWidth: isNumber,
    },
    optional: { icon: oneOf('crane') },
  },
  cloudshape: { required: { ...BOX, strokeWidth: isNumber } },
  larrow: {
    required: { ...TWO_POINTS, label: isText, strokeWidth: isNumber, head: isBoolean },
    optional: {
      via: listOf(isNumber),
      labelDx: isNumber,
      labelDy: isNumber,
      dashed: isBoolean,
      sharp: isBoolean,
    },
  },
  leader: {
    required: {
      ...BOX,
      ...TEXT_STYLE,
      tipX: isNumber,
      tipY: isNumber,
      text: isWrappedText,
      strokeWidth: isNumber,
    },
    optional: TEXT_STYLE_OPTIONAL,
  },
  legend: { required: { ...BOX, entries: listOf(isLegendEntry) } },
  scale: {
    required: {
      ...TWO_POINTS,
      realLength: (v) => isFiniteNumber(v) && (v as number) > 0,
      unit: oneOf('ft', 'm'),
    },
  },
  measure: {
    required: { points: listOf(isNumber), strokeWidth: isNumber },
    optional: { label: isText },
  },
  crane: {
    required: { cx: isNumber, cy: isNumber, r1: isNumber, r2: isNumber, strokeWidth: isNumber },
    optional: { label: isText },
  },
  mledger: { required: BOX },
  formfield: {
    required: { ...BOX, kind: oneOf(...FIELD_KINDS), name: isText },
    optional: {
      label: isText,
      nameCustom: isBoolean,
      showLabel: isBoolean,
      labelSize: isNumber,
      labelFont: isText,
      labelBold: isBoolean,
      labelItalic: isBoolean,
      required: isBoolean,
      options: listOf(isText),
      format: oneOf(...FIELD_FORMATS),
      regex: isText,
      fieldFontSize: isNumber,
      tabOrder: isFiniteNumber,
      signer: isText,
      signerColor: isColor,
      nativeName: isText,
    },
  },
};

function shape(): Shape {
  return {
    required: { ...BOX, strokeWidth: isNumber },
    optional: { fill: isColor, fillOpacity: isFraction },
  };
}

const BASE: Fields = {
  id: isText,
  page: (v) => Number.isInteger(v) && (v as number) >= 1,
  color: isColor,
  opacity: isFraction,
};

/** Why a record cannot be shown, or null for a whole record of a known type. */
export function markupProblem(value: unknown): string | null {
  if (!isRecord(value)) return 'not an object';
  const type = value.type;
  if (typeof type !== 'string' || !(ANNOT_TYPES as string[]).includes(type)) {
    return `unknown type ${JSON.stringify(type).slice(0, 40)}`;
  }
  const { required, optional = {} } = SHAPES[type as AnnotType];
  for (const [key, ok] of Object.entries({ ...BASE, ...required })) {
    if (!Object.hasOwn(value, key) || !ok(value[key])) return `bad ${key}`;
  }
  for (const [key, ok] of Object.entries(optional)) {
    if (Object.hasOwn(value, key) && value[key] !== undefined && !ok(value[key])) {
      return `bad ${key}`;
    }
  }
  return null;
}
