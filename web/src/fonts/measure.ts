// Text measured on screen with the faces the PDF writer embeds: the CSS
// lists of the font table resolve to the installed metric-compatible fonts.

import { wrapLines } from '../markup/wrap';
import { DEFAULT_FONT_KEY, FONT_CSS, fontKeyOf } from './fontTable';

let context: CanvasRenderingContext2D | null | undefined;

function measuringContext(): CanvasRenderingContext2D | null {
  if (context === undefined) {
    context =
      typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  }
  return context;
}

export function measureTextWidth(
  text: string,
  size: number,
  family: string | undefined,
  bold = false,
  italic = false,
): number {
  const ctx = measuringContext();
  if (!ctx) return [...text].length * size * 0.55;
  const css = FONT_CSS[fontKeyOf(family) ?? DEFAULT_FONT_KEY];
  ctx.font = `${italic ? 'italic ' : ''}${bold ? '700' : '400'} ${size}px ${css}`;
  return ctx.measureText(text).width;
}

/** The text with line breaks where it wraps at maxWidth. */
export function wrapText(
  text: string,
  maxWidth: number,
  size: number,
  family: string | undefined,
  bold = false,
  italic = false,
): string {
  return wrapLines(text, maxWidth, (line) =>
    measureTextWidth(line, size, family, bold, italic),
  ).join('\n');
}
