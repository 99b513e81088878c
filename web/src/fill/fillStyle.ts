// Where an input sits on the page and how typed values look.

import type { CSSProperties } from 'react';
import type { Box } from '../markup';

/** The face of typed text, as the saved fields draw it. */
export const FIELD_FONT = 'Helvetica, Arial, sans-serif';

/** Typed text, check marks and dots. */
export const INK = '#1a3a8f';

/** The input over the field's box, in CSS pixels. */
export const boxStyle = (rect: Box, scale: number): CSSProperties => ({
  position: 'absolute',
  left: rect.x * scale,
  top: rect.y * scale,
  width: rect.w * scale,
  height: rect.h * scale,
});

/** A box of typed text over the field: its place, tint, ink, face and size. */
export const typedBoxStyle = (
  rect: Box,
  scale: number,
  tint: CSSProperties,
  fontSize: number,
): CSSProperties => ({
  ...boxStyle(rect, scale),
  ...tint,
  color: INK,
  fontSize,
  fontFamily: FIELD_FONT,
  padding: `0 ${2 * scale}px`,
});
