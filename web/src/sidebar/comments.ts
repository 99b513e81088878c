// The PDF's own annotations that carry text or an author, for the Comments panel.

import { getPdf } from '../document/registry';
import { versionCache } from '../document/versionCache';
import { afterWantedRenders } from '../viewer/renderQueue';

export const COMMENT_KINDS: Readonly<Record<string, string>> = {
  Text: 'Note',
  FreeText: 'Text box',
  Highlight: 'Highlight',
  Underline: 'Underline',
  StrikeOut: 'Strikeout',
  Squiggly: 'Squiggly',
  Square: 'Box',
  Circle: 'Circle',
  Line: 'Line',
  Ink: 'Ink',
  Polygon: 'Cloud/Polygon',
  PolyLine: 'Polyline',
  Stamp: 'Stamp',
  Caret: 'Caret',
  FileAttachment: 'Attachment',
};

export interface CommentItem {
  page: number;
  kind: string;
  author?: string;
  text?: string;
}

interface RawAnnotation {
  subtype?: string;
  contentsObj?: { str?: string };
  titleObj?: { str?: string };
}

export async function readComments(tabId: string): Promise<CommentItem[]> {
  const pdf = getPdf(tabId);
  if (!pdf) return [];
  const comments: CommentItem[] = [];
  try {
    for (let n = 1; n <= pdf.numPages; n++) {
      const annotations = (await (await pdf.getPage(n)).getAnnotations()) as RawAnnotation[];
      for (const annotation of annotations) {
        const kind = annotation.subtype ? COMMENT_KINDS[annotation.subtype] : undefined;
        if (!kind) continue;
        const text = annotation.contentsObj?.str;
        const author = annotation.titleObj?.str;
        if (!text && !author) continue;
        comments.push({ page: n, kind, ...(author ? { author } : {}), ...(text ? { text } : {}) });
      }
    }
  } catch {
    // What was read before the failure is still worth listing.
  }
  return comments;
}

// Every page's annotations are read after the view's first pages are drawn, which would otherwise wait behind them.
export const listComments = versionCache(async (tabId: string) => {
  await afterWantedRenders();
  return readComments(tabId);
});
