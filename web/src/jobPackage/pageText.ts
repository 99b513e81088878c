// Text on the package's own pages: wrapped, fitted to a width, and written in the face that holds its
// characters.

import { rgb, type Color, type PDFPage } from '@cantoo/pdf-lib';
import type { BuilderFonts, TextFace } from '../fonts/embedFonts';

export const COLORS = {
  accent: rgb(1, 0.62, 0),
  ink: rgb(0.08, 0.1, 0.13),
  muted: rgb(0.38, 0.43, 0.5),
  rule: rgb(0.83, 0.86, 0.9),
  paper: rgb(0.97, 0.98, 0.99),
  light: rgb(0.85, 0.88, 0.92),
  white: rgb(1, 1, 1),
  before: rgb(0.1, 0.18, 0.32),
};

export type Fonts = BuilderFonts;

export interface TextStyle {
  font: TextFace;
  size: number;
  color?: Color;
  opacity?: number;
}

export function drawText(page: PDFPage, text: string, x: number, y: number, style: TextStyle) {
  page.drawText(text, {
    x,
    y,
    font: style.font.fontFor(text),
    size: style.size,
    color: style.color ?? COLORS.ink,
    opacity: style.opacity,
  });
}

/** Text whose right end is at `right`. */
export function drawTextRight(
  page: PDFPage,
  text: string,
  right: number,
  y: number,
  style: TextStyle,
) {
  drawText(page, text, right - style.font.widthOfTextAtSize(text, style.size), y, style);
}

/** Greedy lines within the width; a word wider than the width stands alone; empty text is one empty line. */
export function wrapWords(text: string, font: TextFace, size: number, maxWidth: number): string[] {
  const words = text.split(/\s+/).filter((word) => word !== '');
  const lines: string[] = [];
  let line = '';
  for (const word of words) {
    const candidate = line === '' ? word : `${line} ${word}`;
    if (line === '' || font.widthOfTextAtSize(candidate, size) <= maxWidth) {
      line = candidate;
    } else {
      lines.push(line);
      line = word;
    }
  }
  lines.push(line);
  return lines;
}

/** The largest whole size from `largest` down to `smallest` at which the text fits; else the smallest. */
export function fitFontSize(
  text: string,
  font: TextFace,
  largest: number,
  smallest: number,
  maxWidth: number,
): number {
  for (let size = largest; size > smallest; size--) {
    if (font.widthOfTextAtSize(text, size) <= maxWidth) return size;
  }
  return smallest;
}

/** Draws the wrapped lines down from the first baseline; answers the baseline below the last line. */
export function drawWrapped(
  page: PDFPage,
  text: string,
  x: number,
  y: number,
  maxWidth: number,
  style: TextStyle & { lineHeight?: number },
): number {
  const lineHeight = style.lineHeight ?? style.size * 1.28;
  const lines = wrapWords(text, style.font, style.size, maxWidth);
  lines.forEach((line, i) => drawText(page, line, x, y - i * lineHeight, style));
  return y - lines.length * lineHeight;
}

export function drawRule(page: PDFPage, y: number) {
  page.drawLine({
    start: { x: 54, y },
    end: { x: page.getWidth() - 54, y },
    thickness: 1,
    color: COLORS.rule,
  });
}

export function drawFooter(page: PDFPage, fonts: Fonts, pageText: string) {
  const style = { font: fonts.regular, size: 8, color: COLORS.muted };
  drawText(page, 'Created with Korvenast', 54, 34, style);
  drawTextRight(page, pageText, page.getWidth() - 54, 34, style);
}
