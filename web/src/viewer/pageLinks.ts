// The PDF's own link annotations of a page, read once per document version.

import { forgetWithDoc, getPdf } from '../document/registry';

export interface PageLink {
  /** PDF points from the displayed page's top-left corner, y downward. */
  x: number;
  y: number;
  w: number;
  h: number;
  url?: string;
  /** Page number, from 1. */
  target?: number;
}

interface RawLink {
  subtype?: string;
  rect?: number[];
  url?: string;
  dest?: unknown;
}

const linkCache = new Map<string, { version: number; pages: Map<number, Promise<PageLink[]>> }>();
forgetWithDoc((tabId) => linkCache.delete(tabId));

export function getPageLinks(
  tabId: string,
  version: number,
  pageNumber: number,
): Promise<PageLink[]> {
  let entry = linkCache.get(tabId);
  if (!entry || entry.version !== version) {
    entry = { version, pages: new Map() };
    linkCache.set(tabId, entry);
  }
  let links = entry.pages.get(pageNumber);
  if (!links) {
    links = readPageLinks(tabId, pageNumber);
    entry.pages.set(pageNumber, links);
  }
  return links;
}

export async function readPageLinks(tabId: string, pageNumber: number): Promise<PageLink[]> {
  const pdf = getPdf(tabId);
  if (!pdf) return [];
  try {
    const page = await pdf.getPage(pageNumber);
    const annotations = (await page.getAnnotations()) as RawLink[];
    const viewport = page.getViewport({ scale: 1 });
    const links: PageLink[] = [];
    for (const annotation of annotations) {
      if (annotation.subtype !== 'Link' || !annotation.rect || annotation.rect.length < 4) continue;
      const [x1 = 0, y1 = 0, x2 = 0, y2 = 0] = annotation.rect;
      const [ax = 0, ay = 0] = viewport.convertToViewportPoint(x1, y1) as number[];
      const [bx = 0, by = 0] = viewport.convertToViewportPoint(x2, y2) as number[];
      const box = {
        x: Math.min(ax, bx),
        y: Math.min(ay, by),
        w: Math.abs(bx - ax),
        h: Math.abs(by - ay),
      };
      if (box.w < 1 || box.h < 1) continue;
      if (typeof annotation.url === 'string' && annotation.url !== '') {
        links.push({ ...box, url: annotation.url });
        continue;
      }
      const target = await destinationPage(tabId, annotation.dest);
      if (target !== null) links.push({ ...box, target });
    }
    return links;
  } catch {
    return [];
  }
}

/** The page (from 1) a link or outline destination leads to, or null when it cannot be resolved. */
export async function destinationPage(tabId: string, dest: unknown): Promise<number | null> {
  const pdf = getPdf(tabId);
  if (!pdf || dest === undefined || dest === null) return null;
  try {
    const explicit = typeof dest === 'string' ? await pdf.getDestination(dest) : dest;
    if (!Array.isArray(explicit) || explicit.length === 0) return null;
    const ref: unknown = explicit[0];
    if (typeof ref !== 'object' || ref === null || !('num' in ref) || !('gen' in ref)) return null;
    return (await pdf.getPageIndex(ref as { num: number; gen: number })) + 1;
  } catch {
    return null;
  }
}
