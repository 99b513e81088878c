// Sheet numbers of a drawing set: each page's title-block number (bottom
// right, largest type) names that page, and every other mention of a named
// sheet on any page links to it.

import { getPdf } from '../document/registry';
import { versionCache } from '../document/versionCache';
import { afterWantedRenders } from '../viewer/renderQueue';

export const SHEET_INDEX_MAX_PAGES = 150;

const SHEET_PATTERN = /^([A-Z]{1,2})[- ]?(\d{1,3}(?:\.\d{1,2})?)$/;
// The title block's share of the page, both ways, from the bottom-right corner.
const TITLE_BLOCK_FROM = 0.72;

/** A text item that is a sheet number; its box in points from the displayed page's top-left corner. */
export interface SheetMention {
  key: string;
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
  fontH: number;
  /** The box centre as a fraction of the displayed page's width and height. */
  nx: number;
  ny: number;
}

export interface SheetLink {
  key: string;
  target: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface SheetIndex {
  index: Record<string, number>;
  links: Record<number, SheetLink[]>;
}

export const EMPTY_SHEET_INDEX: SheetIndex = { index: {}, links: {} };

/** The normalised sheet number of a whole text, or null: "a101", "A 101" and "A-101" give "A-101". */
export function sheetKey(text: string): string | null {
  const match = SHEET_PATTERN.exec(text.trim().toUpperCase());
  if (!match) return null;
  const [, letters, number] = match as unknown as [string, string, string];
  // One digit alone (A1, E-2) is a grid mark or a note number, not a sheet.
  if (number.length < 2 && !number.includes('.')) return null;
  return `${letters}-${number}`;
}

export function buildSheetIndex(mentions: readonly SheetMention[]): SheetIndex {
  const byPage = new Map<number, SheetMention[]>();
  for (const mention of mentions) {
    const list = byPage.get(mention.page) ?? [];
    list.push(mention);
    byPage.set(mention.page, list);
  }
  const pages = [...byPage.keys()].sort((a, b) => a - b);

  const index: Record<string, number> = {};
  for (const page of pages) {
    const candidates = byPage
      .get(page)!
      .filter((m) => m.nx > TITLE_BLOCK_FROM && m.ny > TITLE_BLOCK_FROM)
      .sort((a, b) => b.fontH - a.fontH || b.nx + b.ny - (a.nx + a.ny));
    const sheet = candidates[0];
    if (sheet && !Object.hasOwn(index, sheet.key)) index[sheet.key] = page;
  }

  const links: Record<number, SheetLink[]> = {};
  for (const page of pages) {
    for (const { key, x, y, w, h } of byPage.get(page)!) {
      const target = index[key];
      if (target === undefined || target === page) continue;
      (links[page] ??= []).push({ key, target, x, y, w, h });
    }
  }
  return { index, links };
}

interface RawTextItem {
  str?: string;
  transform?: number[];
  width?: number;
}

interface Viewport {
  width: number;
  height: number;
  convertToViewportPoint(x: number, y: number): number[];
}

/**
 * The mention's box on the displayed page. The text's box is built in the
 * page's own space along the text's baseline and up directions (a quarter of
 * the type height below the baseline for descenders), and its corners go
 * through the viewport: so text on rotated pages, text turned on the page,
 * and boxes that do not start at the origin are boxed where they are shown.
 */
function mentionOf(key: string, page: number, item: RawTextItem, viewport: Viewport): SheetMention {
  const [a = 1, b = 0, c = 0, d = 0, e = 0, f = 0] = item.transform ?? [];
  const fontH = Math.hypot(c, d) || 10;
  const width = item.width || key.length * fontH * 0.55;
  const alongLength = Math.hypot(a, b) || 1;
  const along = [(a / alongLength) * width, (b / alongLength) * width] as const;
  const up = c === 0 && d === 0 ? [0, fontH] : [c, d];
  const corners = [
    [e - 0.25 * up[0]!, f - 0.25 * up[1]!],
    [e - 0.25 * up[0]! + along[0], f - 0.25 * up[1]! + along[1]],
    [e + up[0]!, f + up[1]!],
    [e + up[0]! + along[0], f + up[1]! + along[1]],
  ].map(([x = 0, y = 0]) => viewport.convertToViewportPoint(x, y));
  const xs = corners.map(([x = 0]) => x);
  const ys = corners.map(([, y = 0]) => y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  const w = Math.max(...xs) - x;
  const h = Math.max(...ys) - y;
  return {
    key,
    page,
    x,
    y,
    w,
    h,
    fontH,
    nx: (x + w / 2) / viewport.width,
    ny: (y + h / 2) / viewport.height,
  };
}

export async function scanSheets(tabId: string, pageCount: number): Promise<SheetIndex> {
  const pdf = getPdf(tabId);
  if (!pdf || pageCount > SHEET_INDEX_MAX_PAGES) return EMPTY_SHEET_INDEX;
  try {
    const mentions: SheetMention[] = [];
    for (let n = 1; n <= pageCount; n++) {
      const page = await pdf.getPage(n);
      const viewport = page.getViewport({ scale: 1 });
      const content = await page.getTextContent();
      for (const item of content.items as RawTextItem[]) {
        const key = typeof item.str === 'string' ? sheetKey(item.str) : null;
        if (key) mentions.push(mentionOf(key, n, item, viewport));
      }
    }
    return buildSheetIndex(mentions);
  } catch {
    return EMPTY_SHEET_INDEX;
  }
}

// Every page's text is read after the view's first pages are drawn, which would otherwise wait behind it.
export const getSheetIndex = versionCache<SheetIndex, [pageCount: number]>(
  async (tabId, pageCount) => {
    await afterWantedRenders();
    return scanSheets(tabId, pageCount);
  },
);
