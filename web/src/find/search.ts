// Finding text in a document: plain substring matching on lower-cased page
// text, overlapping occurrences counted, shared by the find bar's counts and
// the page views' highlights.

import { getPageText } from '../document/registry';

/** The start of every occurrence; each search starts one character after the previous start. */
export function occurrenceStarts(text: string, query: string): number[] {
  const starts: number[] = [];
  if (query === '') return starts;
  for (let at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + 1)) starts.push(at);
  return starts;
}

export function countOccurrences(text: string, query: string): number {
  return occurrenceStarts(text, query).length;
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

/** The query as matched: trimmed and lower-cased. */
export const normalizeQuery = (text: string) => text.trim().toLowerCase();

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
    counts.push(countOccurrences(text.toLowerCase(), query));
  }
  return current() ? counts : null;
}
