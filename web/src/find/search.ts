// Finding text in a document: matching on lower-cased page text in which
// every run of white space (a line break, an OCR layer's wide word gaps)
// reads as one space, overlapping occurrences counted; shared by the find
// bar's counts and the page views' highlights.

import { getPageText } from '../document/registry';

/** One occurrence, as offsets into the text it was found in. */
export interface Occurrence {
  start: number;
  end: number;
}

/** The text as matched, and for each of its characters the offset of the original one it came from. */
function foldedText(text: string): { folded: string; from: number[] } {
  let folded = '';
  const from: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const char = text[i]!;
    if (/\s/.test(char)) {
      if (folded.endsWith(' ')) continue;
      folded += ' ';
      from.push(i);
      continue;
    }
    // A letter may lower-case to more than one character.
    for (const lower of char.toLowerCase()) {
      folded += lower;
      from.push(i);
    }
  }
  return { folded, from };
}

/**
 * Every occurrence of the query (as `normalizeQuery` gives it) in the text;
 * each search starts one character after the previous start.
 */
export function occurrences(text: string, query: string): Occurrence[] {
  const found: Occurrence[] = [];
  if (query === '') return found;
  const { folded, from } = foldedText(text);
  for (let at = folded.indexOf(query); at >= 0; at = folded.indexOf(query, at + 1)) {
    found.push({ start: from[at]!, end: from[at + query.length - 1]! + 1 });
  }
  return found;
}

export function countOccurrences(text: string, query: string): number {
  return occurrences(text, query).length;
}

/** The first page whose running total of matches exceeds k; 1 when k is beyond the total. */
export function pageOfMatch(matchesPerPage: readonly number[], k: number): number {
  let total = 0;
  for (let i = 0; i < matchesPerPage.length; i++) {
    total += matchesPerPage[i]!;
    if (total > k) return i + 1;
  }
  return 1;
}

/** The query as matched: trimmed, lower-cased, every run of white space one space. */
export const normalizeQuery = (text: string) => foldedText(text.trim()).folded;

// Page texts asked for ahead of the one being counted, so the renderer's
// worker is never idle between two pages.
const READ_AHEAD = 4;

/**
 * Counts the query on every page, in page order; answers null as soon as
 * `current` says a newer search has started.
 */
export async function countMatchesPerPage(
  tabId: string,
  pageCount: number,
  query: string,
  current: () => boolean,
): Promise<number[] | null> {
  const reads: Promise<string>[] = [];
  const read = (page: number) => {
    const text = getPageText(tabId, page);
    // A read left behind by a stopped search must not surface as unhandled.
    text.catch(() => undefined);
    reads.push(text);
  };
  for (let page = 1; page <= Math.min(READ_AHEAD, pageCount); page++) read(page);
  const counts: number[] = [];
  for (let page = 1; page <= pageCount; page++) {
    if (!current()) return null;
    const text = await reads[page - 1]!;
    if (page + READ_AHEAD <= pageCount) read(page + READ_AHEAD);
    counts.push(countOccurrences(text, query));
  }
  return current() ? counts : null;
}
