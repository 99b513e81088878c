import { describe, expect, it } from 'vitest';
import { launchPdfPaths, secondLaunchArgs } from './launchArgs';

describe('launchPdfPaths', () => {
  it('keeps the PDFs in order, letter case ignored, and skips flags and the program', () => {
    expect(
      launchPdfPaths([
        '/usr/bin/korvenast',
        '--korvenast-print',
        'b.PDF',
        '-x.pdf',
        'a.pdf',
        'c.txt',
      ]),
    ).toEqual(['b.PDF', 'a.pdf']);
  });
});

describe('secondLaunchArgs', () => {
  it('resolves relative paths against the launch folder it carries', () => {
    expect(
      secondLaunchArgs({
        args: [
          '/usr/bin/korvenast',
          'plans/A-101.pdf',
          './B.pdf',
          '/abs/C.pdf',
          '--korvenast-merge',
        ],
        cwd: '/home/site/',
      }),
    ).toEqual([
      '/usr/bin/korvenast',
      '/home/site/plans/A-101.pdf',
      '/home/site/B.pdf',
      '/abs/C.pdf',
      '--korvenast-merge',
    ]);
  });

  it('keeps paths as given without a folder and drops what is not text', () => {
    expect(secondLaunchArgs({ args: ['x.pdf', 5] })).toEqual(['x.pdf']);
    expect(secondLaunchArgs({})).toEqual([]);
  });
});
