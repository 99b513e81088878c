// The lines and blocks of one page of a tab's document, read through the
// renderer: its text content, and the PDF names of its fonts, which the
// renderer holds once the page's drawing has loaded them.

import { getPdf } from '../../document/registry';
import type { PDFPageProxy } from '../../document/pdf';
import {
  textBlocks,
  textLines,
  textRuns,
  type PageTextBlock,
  type PageTextLine,
} from './textBlocks';

function loadedFontName(page: PDFPageProxy, key: string): string | null {
  try {
    if (!page.commonObjs.has(key)) return null;
    const font: unknown = page.commonObjs.get(key);
    const name = typeof font === 'object' && font !== null && 'name' in font ? font.name : '';
    return typeof name === 'string' ? name : '';
  } catch {
    return '';
  }
}

/** The PDF font names of the keys, loading the page's drawing list first when a font is not yet loaded. */
async function fontNames(
  page: PDFPageProxy,
  keys: ReadonlySet<string>,
): Promise<Map<string, string>> {
  if ([...keys].some((key) => loadedFontName(page, key) === null)) {
    try {
      await page.getOperatorList();
    } catch {
      // Unnamed fonts map by their CSS family alone.
    }
  }
  return new Map([...keys].map((key) => [key, loadedFontName(page, key) ?? '']));
}

/** Lets the page paint between the steps of a long read. */
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The page's text lines; none when the tab has no open document. */
export async function extractTextLines(tabId: string, pageNumber: number): Promise<PageTextLine[]> {
  const pdf = getPdf(tabId);
  if (!pdf) return [];
  const page = await pdf.getPage(pageNumber);
  const viewport = page.getViewport({ scale: 1 });
  const content = await page.getTextContent();
  const keys = new Set<string>();
  for (const item of content.items) if ('fontName' in item) keys.add(item.fontName);
  const names = await fontNames(page, keys);
  const runs = textRuns(content, viewport.transform, (key) => names.get(key) ?? '');
  await nextTask();
  return textLines(runs);
}

/** The page's text blocks, in the order they start from the top. */
export async function extractTextBlocks(
  tabId: string,
  pageNumber: number,
): Promise<PageTextBlock[]> {
  const lines = await extractTextLines(tabId, pageNumber);
  await nextTask();
  return textBlocks(lines);
}
