import { describe, expect, it } from 'vitest';
import { batchOutputPaths } from './outputPaths';

describe('batchOutputPaths', () => {
  it.each([
    {
      case: 'drops the ending whatever its letter case',
      folder: '/out',
      inputs: ['/site/Site Visit.PDF'],
      want: ['/out/Site Visit (searchable).pdf'],
    },
    {
      case: 'numbers a second file of the same name from another folder',
      folder: '/out/',
      inputs: ['/a/Plan.pdf', '/b/Plan.pdf', '/c/plan.pdf'],
      want: [
        '/out/Plan (searchable).pdf',
        '/out/Plan (searchable) (2).pdf',
        '/out/plan (searchable).pdf',
      ],
    },
    {
      case: 'never writes over an input of the run',
      folder: '/out',
      inputs: ['/out/Plan (searchable).pdf', '/in/Plan.pdf'],
      want: ['/out/Plan (searchable) (searchable).pdf', '/out/Plan (searchable) (2).pdf'],
    },
  ])('$case', ({ folder, inputs, want }) => {
    expect(batchOutputPaths(folder, inputs)).toEqual(want);
  });

  it('keeps clear of inputs that are not run again', () => {
    expect(
      batchOutputPaths('/out', ['/in/A.pdf'], ['/in/A.pdf', '/out/A (searchable).pdf']),
    ).toEqual(['/out/A (searchable) (2).pdf']);
  });
});
