import { describe, expect, it } from 'vitest';
import { PageRangeError, parsePageList, parsePageRanges } from './pageRanges';

describe('parsePageList', () => {
  it.each([
    ['1-3, 7, 9-end', [1, 2, 3, 7, 9, 10, 11, 12]],
    ['END', [12]],
    ['  ALL ', [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]],
    ['1,,3,', [1, 3]],
    ['3, 1-2, 3', [3, 1, 2, 3]],
    ['007', [7]],
    ['2 - 4', [2, 3, 4]],
    ['11-End', [11, 12]],
  ])('%j gives the pages in the order written', (text, pages) => {
    expect(parsePageList(text, 12)).toEqual(pages);
  });
});

describe('parsePageRanges errors', () => {
  it.each([
    ['0', 'Pages are numbered from 1: "0"'],
    ['12-14', '"12-14" is out of bounds (document has 12 pages)'],
    // Bounds are checked before order.
    ['14-12', '"14-12" is out of bounds (document has 12 pages)'],
    ['5-2', 'Range is backwards: "5-2"'],
    ['3-', 'Invalid range: "3-"'],
    ['-3', 'Invalid range: "-3"'],
    ['1-2-3', 'Invalid range: "1-2-3"'],
    ['1, all', 'Invalid range: "all"'],
    ['two', 'Invalid range: "two"'],
    [',', 'Enter at least one page or range'],
    ['', 'Enter at least one page or range'],
  ])('%j: %s', (text, message) => {
    let thrown: unknown;
    try {
      parsePageRanges(text, 12);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(PageRangeError);
    expect((thrown as Error).message).toBe(message);
  });
});
