// What a split writes: the page lists of its parts, worked out from the
// chosen mode, and the names of the files they go to.

import { errorText, sanitizeFileName } from '../document/names';
import { expandPageRanges, parsePageRanges } from '../document/pageRanges';

export type SplitMode = 'ranges' | 'every' | 'selection';

export interface SplitInput {
  mode: SplitMode;
  rangesText: string;
  chunkText: string;
  pageCount: number;
  selectedPages: readonly number[];
}

export type SplitPlan = { parts: number[][]; error: null } | { parts: null; error: string };

export const CHUNK_ERROR = 'Enter a chunk size of 1 or more';
export const NO_SELECTION_ERROR = 'No pages selected in the thumbnail panel';

function chunks(size: number, pageCount: number): number[][] {
  const parts: number[][] = [];
  for (let start = 1; start <= pageCount; start += size) {
    const end = Math.min(pageCount, start + size - 1);
    parts.push(expandPageRanges([{ start, end }]));
  }
  return parts;
}

export function splitPlan(input: SplitInput): SplitPlan {
  try {
    switch (input.mode) {
      case 'ranges':
        return {
          parts: parsePageRanges(input.rangesText, input.pageCount).map((r) =>
            expandPageRanges([r]),
          ),
          error: null,
        };
      case 'every': {
        // Read from the leading digits, as a typed "3 pages" means 3.
        const size = parseInt(input.chunkText, 10);
        if (!Number.isFinite(size) || size < 1) return { parts: null, error: CHUNK_ERROR };
        return { parts: chunks(size, input.pageCount), error: null };
      }
      case 'selection':
        if (input.selectedPages.length === 0) return { parts: null, error: NO_SELECTION_ERROR };
        return { parts: [[...input.selectedPages].sort((a, b) => a - b)], error: null };
    }
  } catch (error) {
    return { parts: null, error: errorText(error) };
  }
}

/**
 * The tab's name without a final ".pdf", whatever its letter case, and
 * without the characters a file name cannot hold, so a generated tab name
 * never reaches outside the chosen folder.
 */
export function splitBaseName(tabName: string): string {
  return sanitizeFileName(tabName.replace(/\.pdf$/i, ''));
}

/** k counts the parts from 1; the preview passes "n" while the count is unknown. */
export function partFileName(base: string, k: number | string): string {
  return `${base}_part${k}.pdf`;
}

export function partPath(folder: string, base: string, k: number): string {
  return `${folder.replace(/\/+$/, '')}/${partFileName(base, k)}`;
}
