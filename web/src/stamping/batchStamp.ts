// Batch stamping: one line of text on every page of a range, at the same
// corner of each page, as ordinary text markups that share a batch id so the
// canvas moves them together and one undo takes the whole run away.

import { expandPageRanges, parsePageRanges } from '../document/pageRanges';
import { newAnnotId, type Box, type TextAnnot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';

export const BATCH_STAMP_PRESETS = [
  { label: 'For construction', text: 'FOR CONSTRUCTION — {date}' },
  { label: 'Draft', text: 'DRAFT — NOT FOR CONSTRUCTION' },
  { label: 'Page numbers', text: 'Page {page} of {total}' },
  { label: 'Bates', text: 'KV-{n}' },
] as const;

export const STAMP_POSITIONS = [
  { id: 'tl', label: 'Top left' },
  { id: 'tc', label: 'Top center' },
  { id: 'tr', label: 'Top right' },
  { id: 'bl', label: 'Bottom left' },
  { id: 'bc', label: 'Bottom center' },
  { id: 'br', label: 'Bottom right' },
] as const;

export type StampPosition = (typeof STAMP_POSITIONS)[number]['id'];

export const STAMP_MARGIN = 18;
const FALLBACK_PAGE = { width: 612, height: 792 };

export interface BatchStampOptions {
  text: string;
  rangeExpr: string;
  position: StampPosition;
  fontSize: number;
  color: string;
  bold: boolean;
  startAt: number;
  pad: number;
}

export interface TokenValues {
  n: number;
  page: number;
  total: number;
  pad: number;
  date?: string;
}

/** Today in the user's locale: numeric year, two-digit month and day. */
export function todayText(): string {
  return new Date().toLocaleDateString(undefined, {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
  });
}

/** The counter padded on the left with zeros to at least `pad` digits; never cut. */
export function padCounter(n: number, pad: number): string {
  return pad > 0 ? String(n).padStart(pad, '0') : String(n);
}

export function fillStampTokens(text: string, values: TokenValues): string {
  return text
    .replaceAll('{n}', padCounter(values.n, values.pad))
    .replaceAll('{page}', String(values.page))
    .replaceAll('{total}', String(values.total))
    .replaceAll('{date}', values.date ?? todayText());
}

let measureContext: CanvasRenderingContext2D | null | undefined;

function measuredWidth(text: string, size: number, bold: boolean): number {
  try {
    measureContext ??=
      typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
    if (measureContext) {
      measureContext.font = `${bold ? 700 : 400} ${size}px Helvetica, Arial, sans-serif`;
      return measureContext.measureText(text).width;
    }
  } catch {
    // Measured by the rule of thumb below.
  }
  return text.length * size * 0.62;
}

/** The stamp's box on a page as displayed, from its top-left corner. */
export function stampBox(
  text: string,
  fontSize: number,
  position: StampPosition,
  pageWidth: number,
  pageHeight: number,
  bold: boolean,
  measure: (text: string, size: number, bold: boolean) => number = measuredWidth,
): Box {
  const w = Math.min(
    Math.max(24, measure(text, fontSize, bold) + 14),
    Math.max(24, pageWidth - 2 * STAMP_MARGIN),
  );
  const h = fontSize * 1.5 + 6;
  const column = position[1];
  const x =
    column === 'l'
      ? STAMP_MARGIN
      : column === 'c'
        ? (pageWidth - w) / 2
        : pageWidth - w - STAMP_MARGIN;
  const y = position[0] === 't' ? STAMP_MARGIN : pageHeight - h - STAMP_MARGIN;
  return { x: Math.max(0, x), y: Math.max(0, y), w, h };
}

/** The ranges' pages in the order written, each once at its first place. */
function stampPages(rangeExpr: string, total: number): number[] {
  return [...new Set(expandPageRanges(parsePageRanges(rangeExpr, total)))];
}

/**
 * Adds the stamps as one undo step and answers the number of pages stamped;
 * a bad range text throws its `PageRangeError` before anything changes.
 */
export function applyBatchStamp(tabId: string, options: BatchStampOptions): number {
  const view = useDocStore.getState().docs[tabId];
  if (!view) return 0;
  const total = view.pageSizes.length;
  const pages = stampPages(options.rangeExpr, total);
  if (pages.length === 0) return 0;

  const store = useAnnotStore.getState();
  store.checkpoint(tabId);
  const batch = newAnnotId();
  const date = todayText();
  pages.forEach((page, i) => {
    const size = view.pageSizes[page - 1] ?? FALLBACK_PAGE;
    const text = fillStampTokens(options.text, {
      n: options.startAt + i,
      page,
      total,
      pad: options.pad,
      date,
    });
    const box = stampBox(
      text,
      options.fontSize,
      options.position,
      size.width,
      size.height,
      options.bold,
    );
    const stamp: TextAnnot = {
      id: newAnnotId(),
      page,
      color: options.color,
      opacity: 1,
      type: 'text',
      ...box,
      text,
      fontSize: options.fontSize,
      fontFamily: 'helvetica',
      bold: options.bold,
      batch,
    };
    store.addAnnot(tabId, stamp, false);
  });
  store.setSelected(tabId, null);
  return pages.length;
}
