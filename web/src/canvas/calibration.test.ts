import { describe, expect, it } from 'vitest';
import { calibrationProblem, readLength } from './calibration';

const LINE = [0, 0, 100, 0] as const;

describe('calibration entry', () => {
  it.each([
    ['0', 'greater than 0'],
    ['-5', 'greater than 0'],
    ['abc', 'as a number'],
    ['Infinity', 'as a number'],
  ])('refuses %j', (text, message) => {
    expect(calibrationProblem(text, LINE)).toContain(message);
  });

  it('reads a leading number leniently and accepts it', () => {
    expect(readLength(' 12 ft')).toBe(12);
    expect(calibrationProblem('12 ft', LINE)).toBeNull();
  });

  it('refuses a reference line under 1 pt whatever the length', () => {
    expect(calibrationProblem('50', [10, 10, 10.5, 10.5])).toContain('too short');
  });
});
