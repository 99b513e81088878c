// The page's own text read into lines and paragraphs ("blocks") for the Edit
// text tool: runs from the renderer's text content, joined into lines on a
// shared baseline, lines joined into blocks of one font that sit close under
// each other. Pure: the reader of the document hands the content in.

import type { FontKey } from '../../fonts/fontTable';
import { composeAffine } from '../../markup';

/** A piece of page text in page points (top-left of the displayed page, y downward). */
interface PageTextBox {
  id: string;
  text: string;
  x: number;
  y: number;
  w: number;
  h: number;
  fontSize: number;
  /** From the top to the first run's baseline. */
  baseline: number;
  fontFamily: FontKey;
  bold: boolean;
  italic: boolean;
}

/** One line of page text. */
export interface PageTextLine extends PageTextBox {
  /** The renderer's name of the first run's font. */
  fontKey: string;
}

/** One paragraph of page text, in its first line's font. */
export interface PageTextBlock extends PageTextBox {
  /** The distance between the lines' baselines. */
  lineHeight: number;
  lineCount: number;
}

/** The parts of the renderer's text content read here; marked-content items carry only a type. */
export interface TextContentItem {
  type?: string;
  str?: string;
  width?: number;
  transform?: readonly number[];
  fontName?: string;
}

export interface TextContentStyle {
  ascent?: number;
  descent?: number;
  fontFamily?: string;
}

export interface TextContentLike {
  items: readonly TextContentItem[];
  styles: Readonly<Record<string, TextContentStyle>>;
}

export interface TextRun {
  text: string;
  x: number;
  endX: number;
  baseline: number;
  top: number;
  bottom: number;
  fontSize: number;
  fontFamily: FontKey;
  bold: boolean;
  italic: boolean;
  fontKey: string;
}

/**
 * Beyond this many runs a page's further text is not offered: a page of
 * hundreds of thousands of scattered glyphs would otherwise hold the page.
 */
export const MAX_RUNS = 30_000;

const FAMILY_BY_NAME: readonly [string[], FontKey][] = [
  [['arial'], 'arial'],
  [['calibri'], 'calibri'],
  [['georgia'], 'georgia'],
  [['verdana'], 'verdana'],
  [['segoe'], 'segoeui'],
  [['comic'], 'comic'],
  [['impact'], 'impact'],
  [['times'], 'times'],
  [['courier', 'mono'], 'courier'],
];

/** The program's family, weight and slant for a PDF font name and the CSS family the renderer gave it. */
export function pdfFontToFamily(
  name: string,
  cssFamily: string,
): { family: FontKey; bold: boolean; italic: boolean } {
  const lower = name.toLowerCase();
  const has = (...parts: string[]) => parts.some((part) => lower.includes(part));
  const bold = has('bold', 'black', 'heavy', '-bd');
  const italic = has('italic', 'oblique');
  const named = FAMILY_BY_NAME.find(([parts]) => has(...parts));
  if (named) return { family: named[1], bold, italic };
  const css = cssFamily.toLowerCase();
  const family: FontKey =
    css.includes('serif') && !css.includes('sans')
      ? 'times'
      : css.includes('mono')
        ? 'courier'
        : 'helvetica';
  return { family, bold, italic };
}

const MAX_ANGLE = 0.02;
const MIN_SIZE = 3;

/**
 * The horizontal runs of at least 3 pt of the content, in page points through
 * the viewport's transform at scale 1. `fontName` gives the PDF name of a
 * renderer font key ("" when unknown).
 */
export function textRuns(
  content: TextContentLike,
  viewportTransform: readonly number[],
  fontName: (key: string) => string,
): TextRun[] {
  const runs: TextRun[] = [];
  for (const item of content.items) {
    if (runs.length >= MAX_RUNS) break;
    const text = item.str;
    const width = item.width;
    if (
      typeof text !== 'string' ||
      text.trim() === '' ||
      !(typeof width === 'number' && width > 0)
    ) {
      continue;
    }
    if (!item.transform || item.transform.length < 6) continue;
    const m = composeAffine(viewportTransform, item.transform);
    if (!m.every(Number.isFinite) || !Number.isFinite(width)) continue;
    if (Math.abs(Math.atan2(m[1], m[0])) > MAX_ANGLE) continue;
    const size = Math.hypot(m[2], m[3]);
    if (size < MIN_SIZE) continue;
    const key = item.fontName ?? '';
    const style = Object.hasOwn(content.styles, key) ? content.styles[key] : undefined;
    const ascent =
      style?.ascent !== undefined && style.ascent > 0 && style.ascent < 2 ? style.ascent : 0.8;
    const descent =
      style?.descent !== undefined && style.descent > -1 && style.descent < 0
        ? style.descent
        : -0.2;
    const { family, bold, italic } = pdfFontToFamily(
      fontName(key),
      style?.fontFamily || 'sans-serif',
    );
    const baseline = m[5];
    runs.push({
      text,
      x: m[4],
      endX: m[4] + width,
      baseline,
      top: baseline - size * ascent,
      bottom: baseline - size * descent,
      fontSize: size,
      fontFamily: family,
      bold,
      italic,
      fontKey: key,
    });
  }
  return runs;
}

interface OpenLine {
  first: TextRun;
  text: string;
  endX: number;
  top: number;
  bottom: number;
  fontSize: number;
}

/** Runs joined into lines: on one baseline (within 0.4 × the size) and not far apart. */
export function textLines(input: readonly TextRun[]): PageTextLine[] {
  const runs = [...input].sort((a, b) =>
    Math.abs(a.baseline - b.baseline) > 0.4 * Math.max(a.fontSize, b.fontSize)
      ? a.baseline - b.baseline
      : a.x - b.x,
  );
  const lines: PageTextLine[] = [];
  const close = (line: OpenLine) => {
    const text = line.text.trim();
    if (text === '') return;
    const { first } = line;
    lines.push({
      id: `l-${lines.length}`,
      text,
      x: first.x,
      y: line.top,
      w: line.endX - first.x,
      h: line.bottom - line.top,
      fontSize: line.fontSize,
      baseline: first.baseline - line.top,
      fontFamily: first.fontFamily,
      bold: first.bold,
      italic: first.italic,
      fontKey: first.fontKey,
    });
  };
  let line: OpenLine | null = null;
  for (const run of runs) {
    if (line) {
      const larger = Math.max(run.fontSize, line.fontSize);
      const gap = run.x - line.endX;
      if (
        Math.abs(run.baseline - line.first.baseline) < 0.4 * larger &&
        gap > -2 &&
        gap < 1.1 * larger
      ) {
        const spaced =
          gap > 0.18 * Math.min(run.fontSize, line.fontSize) &&
          !line.text.endsWith(' ') &&
          !run.text.startsWith(' ');
        line.text += (spaced ? ' ' : '') + run.text;
        line.endX = Math.max(line.endX, run.endX);
        line.top = Math.min(line.top, run.top);
        line.bottom = Math.max(line.bottom, run.bottom);
        line.fontSize = larger;
        continue;
      }
      close(line);
    }
    line = {
      first: run,
      text: run.text,
      endX: run.endX,
      top: run.top,
      bottom: run.bottom,
      fontSize: run.fontSize,
    };
  }
  if (line) close(line);
  return lines;
}

const overlapOf = (a: PageTextLine, b: PageTextLine) =>
  Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);

/** The next line goes on the previous one's paragraph: same font, close under it, overlapping it. */
export function continuesBlock(previous: PageTextLine, next: PageTextLine): boolean {
  if (previous.fontKey !== next.fontKey) return false;
  const larger = Math.max(previous.fontSize, next.fontSize);
  if (Math.abs(previous.fontSize - next.fontSize) > 0.15 * larger) return false;
  const gap = next.y - (previous.y + previous.h);
  if (gap > 0.85 * larger || gap < -0.5 * previous.h) return false;
  return overlapOf(previous, next) > 0.3 * Math.min(previous.w, next.w);
}

/** The median of the gaps; the upper middle one of an even count. */
function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function blockOf(lines: readonly PageTextLine[], index: number): PageTextBlock {
  const first = lines[0]!;
  let left = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const line of lines) {
    left = Math.min(left, line.x);
    right = Math.max(right, line.x + line.w);
    bottom = Math.max(bottom, line.y + line.h);
  }
  const baselines = lines.map((line) => line.y + line.baseline);
  const gaps = baselines.slice(1).map((baseline, i) => baseline - baselines[i]!);
  return {
    id: `b-${index}`,
    text: lines.map((line) => line.text).join('\n'),
    x: left,
    y: first.y,
    w: right - left,
    h: bottom - first.y,
    fontSize: first.fontSize,
    baseline: first.baseline,
    fontFamily: first.fontFamily,
    bold: first.bold,
    italic: first.italic,
    lineHeight: gaps.length > 0 ? median(gaps) : 1.25 * first.fontSize,
    lineCount: lines.length,
  };
}

/** Lines gathered into paragraphs, top to bottom; each line joins the block it continues best. */
export function textBlocks(input: readonly PageTextLine[]): PageTextBlock[] {
  const lines = [...input].sort((a, b) => a.y - b.y || a.x - b.x);
  const blocks: PageTextLine[][] = [];
  // Blocks a later line could still continue. Lines come top down, and a line
  // further below a block's last line than that line's size never continues it.
  let open: PageTextLine[][] = [];
  for (const line of lines) {
    open = open.filter((block) => {
      const last = block[block.length - 1]!;
      return line.y - (last.y + last.h) <= last.fontSize;
    });
    let best: PageTextLine[] | null = null;
    let bestRatio = -Infinity;
    for (const block of open) {
      const last = block[block.length - 1]!;
      if (!continuesBlock(last, line)) continue;
      const ratio = overlapOf(last, line) / Math.min(last.w, line.w);
      if (ratio > bestRatio) {
        best = block;
        bestRatio = ratio;
      }
    }
    if (best) {
      best.push(line);
    } else {
      const block = [line];
      blocks.push(block);
      open.push(block);
    }
  }
  return blocks.map(blockOf);
}
