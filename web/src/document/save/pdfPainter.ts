// The painter markup kinds draw with, over one pdf-lib page: markup
// coordinates in, page drawing calls out, text turned upright with the page
// and written in the face that holds its characters.

import {
  BlendMode,
  degrees,
  LineCapStyle,
  rgb,
  type PDFImage,
  type PDFPage,
  type RGB,
} from '@cantoo/pdf-lib';
import type { FontSet } from '../../fonts/embedFonts';
import { pdfSafeText } from '../../fonts/textFace';
import {
  labelScale,
  type Annot,
  type Box,
  faceOfStyle,
  type FillStyle,
  type PdfPainter,
  type Rgb,
  type StrokeStyle,
  type TextStyle,
  wrapLines,
} from '../../markup';
import { checkPdfNumbers, pageFrame, toPdfPoint, toPdfRect, type PageFrame } from './pdfSpace';

// The numbers of SVG path data, each read back as the PDF writer will.
const PATH_NUMBERS = /[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?/gi;

export function hexToRgb(color: string | Rgb): RGB {
  if (typeof color !== 'string') return rgb(color.r, color.g, color.b);
  const n = parseInt(color.replace('#', ''), 16);
  return rgb(((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255);
}

function fillOptions(fill: FillStyle | null) {
  if (!fill) return {};
  return {
    color: hexToRgb(fill.color),
    opacity: fill.opacity,
    ...(fill.multiply ? { blendMode: BlendMode.Multiply } : {}),
  };
}

function strokeOptions(stroke: StrokeStyle | null) {
  if (!stroke) return {};
  checkPdfNumbers(stroke.width, ...(stroke.dash ?? []));
  return {
    borderColor: hexToRgb(stroke.color),
    borderWidth: stroke.width,
    borderOpacity: stroke.opacity,
    ...(stroke.dash ? { borderDashArray: stroke.dash } : {}),
    ...(stroke.roundCaps ? { borderLineCap: LineCapStyle.Round } : {}),
  };
}

export interface PainterSource {
  fonts: FontSet;
  annots: readonly Annot[];
  images: ReadonlyMap<string, PDFImage>;
}

/** A painter over `page`; `drawn` counts the calls that put something on it. */
export function pagePainter(
  page: PDFPage,
  source: PainterSource,
  frame: PageFrame = pageFrame(page),
): PdfPainter & { drawn: number } {
  const media = page.getMediaBox();
  const fontOf = (text: string, style: TextStyle) => {
    const { family, bold, italic } = faceOfStyle(style);
    return source.fonts.forText(text, family, bold, italic);
  };

  const painter = {
    drawn: 0,
    annots: source.annots,
    u: labelScale(media.width, media.height),
    svgPoint: (x: number, y: number): [number, number] => {
      const [px, py] = toPdfPoint(frame, x, y);
      return [px, frame.mediaHeight + media.y - py];
    },
    rect(box: Box, fill: FillStyle | null, stroke: StrokeStyle | null) {
      if (!fill && !stroke) return;
      painter.drawn++;
      page.drawRectangle({
        ...toPdfRect(frame, box),
        ...fillOptions(fill),
        ...strokeOptions(stroke),
      });
    },
    ellipse(box: Box, fill: FillStyle | null, stroke: StrokeStyle | null) {
      if (!fill && !stroke) return;
      painter.drawn++;
      const r = toPdfRect(frame, box);
      page.drawEllipse({
        x: r.x + r.width / 2,
        y: r.y + r.height / 2,
        xScale: r.width / 2,
        yScale: r.height / 2,
        ...fillOptions(fill),
        ...strokeOptions(stroke),
      });
    },
    line(x1: number, y1: number, x2: number, y2: number, stroke: StrokeStyle) {
      const [sx, sy] = toPdfPoint(frame, x1, y1);
      const [ex, ey] = toPdfPoint(frame, x2, y2);
      checkPdfNumbers(stroke.width, ...(stroke.dash ?? []));
      painter.drawn++;
      page.drawLine({
        start: { x: sx, y: sy },
        end: { x: ex, y: ey },
        thickness: stroke.width,
        color: hexToRgb(stroke.color),
        opacity: stroke.opacity,
        ...(stroke.dash ? { dashArray: stroke.dash } : {}),
        ...(stroke.roundCaps ? { lineCap: LineCapStyle.Round } : {}),
      });
    },
    svgPath(path: string, fill: FillStyle | null, stroke: StrokeStyle | null) {
      if (!fill && !stroke) return;
      checkPdfNumbers(...(path.match(PATH_NUMBERS) ?? []).map(Number));
      painter.drawn++;
      page.drawSvgPath(path, {
        x: 0,
        y: frame.mediaHeight + media.y,
        ...fillOptions(fill),
        ...strokeOptions(stroke),
      });
    },
    text(text: string, x: number, y: number, style: TextStyle) {
      // One face for the whole run, so that its lines wrap as they are drawn.
      const font = fontOf(text, style);
      // Wrapped here rather than by pdf-lib, with the rule the screen wraps by.
      const safe = style.maxWidth
        ? wrapLines(pdfSafeText(text), style.maxWidth, (line) =>
            font.widthOfTextAtSize(line, style.size),
          ).join('\n')
        : pdfSafeText(text);
      if (safe === '') return;
      const [px, py] = toPdfPoint(frame, x, y);
      checkPdfNumbers(style.size, style.lineHeight ?? 0);
      painter.drawn++;
      page.drawText(safe, {
        x: px,
        y: py,
        size: style.size,
        color: hexToRgb(style.color),
        opacity: style.opacity,
        rotate: degrees(frame.rotation),
        font,
        ...(style.lineHeight ? { lineHeight: style.lineHeight } : {}),
      });
    },
    textWidth(text: string, style: TextStyle) {
      return fontOf(text, style).widthOfTextAtSize(pdfSafeText(text), style.size);
    },
    image(id: string, box: Box, opacity: number) {
      const image = source.images.get(id);
      if (!image) return false;
      painter.drawn++;
      page.drawImage(image, { ...toPdfRect(frame, box), opacity });
      return true;
    },
  };
  return painter;
}
