import { describe, expect, it } from 'vitest';
import { partPath, splitBaseName, splitPlan, type SplitInput } from './splitPlan';

const input = (patch: Partial<SplitInput>): SplitInput => ({
  mode: 'ranges',
  rangesText: '',
  chunkText: '1',
  pageCount: 12,
  selectedPages: [],
  ...patch,
});

const sizes = (parts: number[][] | null) => parts?.map((p) => [p[0], p.at(-1), p.length]);

describe('splitPlan', () => {
  it.each<[string, Partial<SplitInput>, (number | undefined)[][]]>([
    [
      'ranges, one part each',
      { rangesText: '1-4, 5-9, 10-end' },
      [
        [1, 4, 4],
        [5, 9, 5],
        [10, 12, 3],
      ],
    ],
    [
      'overlapping ranges',
      { rangesText: '1-3, 2-4' },
      [
        [1, 3, 3],
        [2, 4, 3],
      ],
    ],
    [
      'chunks of 5',
      { mode: 'every', chunkText: '5' },
      [
        [1, 5, 5],
        [6, 10, 5],
        [11, 12, 2],
      ],
    ],
    ['a chunk as big as the document', { mode: 'every', chunkText: '12' }, [[1, 12, 12]]],
    [
      'a chunk text with words after the number',
      { mode: 'every', chunkText: '4 pages' },
      [
        [1, 4, 4],
        [5, 8, 4],
        [9, 12, 4],
      ],
    ],
  ])('%s', (_, patch, expected) => {
    const plan = splitPlan(input(patch));
    expect(plan.error).toBeNull();
    expect(sizes(plan.parts)).toEqual(expected);
  });

  it('puts the selected pages in one part in ascending order', () => {
    expect(splitPlan(input({ mode: 'selection', selectedPages: [7, 2, 5] })).parts).toEqual([
      [2, 5, 7],
    ]);
  });

  it.each<[Partial<SplitInput>, string]>([
    [{ rangesText: '' }, 'Enter at least one page or range'],
    [{ rangesText: '5-2' }, 'Range is backwards: "5-2"'],
    [{ mode: 'every', chunkText: '0' }, 'Enter a chunk size of 1 or more'],
    [{ mode: 'every', chunkText: '-2' }, 'Enter a chunk size of 1 or more'],
    [{ mode: 'every', chunkText: 'abc' }, 'Enter a chunk size of 1 or more'],
    [{ mode: 'selection' }, 'No pages selected in the thumbnail panel'],
  ])('%j fails with %j', (patch, error) => {
    expect(splitPlan(input(patch))).toEqual({ parts: null, error });
  });
});

describe('part names', () => {
  it.each([
    ['Plans.PDF', '/jobs/out/Plans_part1.pdf'],
    ['report', '/jobs/out/report_part1.pdf'],
    ['a.pdf.pdf', '/jobs/out/a.pdf_part1.pdf'],
    ['../../Site: North/West.pdf', '/jobs/out/....Site NorthWest_part1.pdf'],
  ])('%j writes %j', (name, path) => {
    expect(partPath('/jobs/out/', splitBaseName(name), 1)).toBe(path);
  });
});
