import { describe, expect, it } from 'vitest';
import { runsOf } from './InkDraft';

const pairsOf = (run: string) => run.split(' ').map((pair) => pair.split(',').map(Number));

describe('runsOf', () => {
  it.each([1, 2, 31, 32, 33, 63, 64, 200])(
    'lays %i points in runs that keep every point in order and share their ends',
    (count) => {
      const points = Array.from({ length: count }, (_, i) => [i, 2 * i]).flat();
      const runs = runsOf(points).map(pairsOf);
      runs.slice(1).forEach((run, i) => expect(run[0]).toEqual(runs[i]!.at(-1)));
      const joined = runs.flatMap((run, i) => (i === 0 ? run : run.slice(1)));
      expect(joined.flat()).toEqual(points);
      expect(runs.every((run) => run.length <= 32)).toBe(true);
    },
  );
});
