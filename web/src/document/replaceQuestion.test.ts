import { describe, expect, it } from 'vitest';
import { replaceQuestion } from './replaceQuestion';

describe('replaceQuestion', () => {
  it.each<[string, string[], string]>([
    [
      'one file',
      ['/jobs/parts/Plans_part1.pdf'],
      'Plans_part1.pdf already exists in /jobs/parts. Replace it?',
    ],
    [
      'several files',
      ['/p/a.pdf', '/p/b.pdf'],
      '2 files already exist in /p: a.pdf, b.pdf. Replace them?',
    ],
    [
      'more names than are listed',
      ['/p/1.pdf', '/p/2.pdf', '/p/3.pdf', '/p/4.pdf', '/p/5.pdf', '/p/6.pdf', '/p/7.pdf'],
      '7 files already exist in /p: 1.pdf, 2.pdf, 3.pdf, 4.pdf, 5.pdf and 2 more. Replace them?',
    ],
    ['a file at the root', ['/x.pdf'], 'x.pdf already exists in /. Replace it?'],
  ])('%s', (_, paths, question) => {
    expect(replaceQuestion(paths)).toBe(question);
  });
});
