// The one page-selection grammar of every page field: "all", or comma-separated
// pages and ranges such as "1-3, 7, 9-end". Its errors are worded for the user.

import { counted } from './names';

export interface PageRange {
  start: number;
  end: number;
}

/** An error whose message is shown to the user as it stands. */
export class PageRangeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PageRangeError';
  }
}

const PIECE = /^(\d+|end)(?:\s*-\s*(\d+|end))?$/i;

function valueOf(token: string, pageCount: number): number {
  return token.toLowerCase() === 'end' ? pageCount : parseInt(token, 10);
}

/** The ranges in the order written; overlaps and repeats are kept. */
export function parsePageRanges(text: string, pageCount: number): PageRange[] {
  if (text.trim().toLowerCase() === 'all') return [{ start: 1, end: pageCount }];
  const pieces = text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
  if (pieces.length === 0) throw new PageRangeError('Enter at least one page or range');

  return pieces.map((piece) => {
    const quoted = `"${piece}"`;
    const match = PIECE.exec(piece);
    if (!match) throw new PageRangeError(`Invalid range: ${quoted}`);
    const start = valueOf(match[1]!, pageCount);
    const end = match[2] === undefined ? start : valueOf(match[2], pageCount);
    if (start < 1 || end < 1) throw new PageRangeError(`Pages are numbered from 1: ${quoted}`);
    if (start > pageCount || end > pageCount) {
      throw new PageRangeError(
        `${quoted} is out of bounds (document has ${counted(pageCount, 'page')})`,
      );
    }
    if (start > end) throw new PageRangeError(`Range is backwards: ${quoted}`);
    return { start, end };
  });
}

/** Every page of every range, range after range, repeats kept. */
export function expandPageRanges(ranges: readonly PageRange[]): number[] {
  const pages: number[] = [];
  for (const { start, end } of ranges) {
    for (let page = start; page <= end; page++) pages.push(page);
  }
  return pages;
}

export function parsePageList(text: string, pageCount: number): number[] {
  return expandPageRanges(parsePageRanges(text, pageCount));
}
