import { describe, expect, it } from 'vitest';
import { loadPdf } from '../document/pdf';
import { registerDoc, unregisterDoc } from '../document/registry';
import { makePdf } from '../testing/pdfFixtures';
import {
  countMatchesPerPage,
  countOccurrences,
  normalizeQuery,
  occurrences,
  pageOfMatch,
} from './search';

describe('countOccurrences', () => {
  it.each([
    ['aaaa', 'aa', 3],
    ['aaa', 'aa', 2],
    ['beam BEAM beam', 'beam', 3],
    ['no match here', 'beam', 0],
    ['anything', '', 0],
  ])('%j holds %j %d times', (text, query, count) => {
    expect(countOccurrences(text, query)).toBe(count);
  });

  it('matches the typed text trimmed and in any letter case', () => {
    expect(countOccurrences('Beam BEAM beam', normalizeQuery('  Beam '))).toBe(3);
  });

  it.each([
    ['across a line break', 'water damage to the\nceiling', 'water damage to the ceiling', 1],
    ['across wide word gaps', 'water  damage to\u00a0the   ceiling', 'water damage to the ceiling', 1],
    ['typed with two spaces', 'water damage', 'water  damage', 1],
    ['a line end with a space before it', 'the \nceiling', 'the ceiling', 1],
    ['not where a space is missing', 'theceiling', 'the ceiling', 0],
  ])('finds a phrase %s', (_, text, typed, count) => {
    expect(countOccurrences(text, normalizeQuery(typed))).toBe(count);
  });
});

describe('occurrences', () => {
  it('gives the offsets in the text as it stands, across folded white space', () => {
    const text = 'Roof: the\n  Ceiling, then the ceiling';
    expect(occurrences(text, normalizeQuery('the ceiling'))).toEqual([
      { start: 6, end: 19 },
      { start: 26, end: 37 },
    ]);
    expect(text.slice(6, 19)).toBe('the\n  Ceiling');
  });
});

describe('pageOfMatch', () => {
  it.each([
    [[0, 2, 0, 1], 0, 2],
    [[0, 2, 0, 1], 1, 2],
    [[0, 2, 0, 1], 2, 4],
    [[0, 0, 0, 0, 0, 0, 1], 0, 7],
    [[1, 1], 5, 1],
  ])('in %j match %d is on page %d', (counts, k, page) => {
    expect(pageOfMatch(counts, k)).toBe(page);
  });
});

describe('countMatchesPerPage', () => {
  it('counts per page and stops writing once a newer search started', async () => {
    const bytes = await makePdf({
      text: 'Beam',
      pages: [
        [200, 200],
        [200, 200],
        [200, 200],
      ],
    });
    const copy = bytes.slice();
    registerDoc('t-find', await loadPdf(bytes), copy);
    try {
      await expect(countMatchesPerPage('t-find', 3, 'beam 2', () => true)).resolves.toEqual([
        0, 1, 0,
      ]);
      let checks = 0;
      await expect(
        countMatchesPerPage('t-find', 3, 'beam', () => ++checks < 2),
      ).resolves.toBeNull();
      expect(checks).toBe(2);
    } finally {
      unregisterDoc('t-find');
    }
  });
});
