import { describe, expect, it } from 'vitest';
import { calibrationProblem, readLength } from './calibration';

const LINE = [0, 0, 100, 0] as const;

describe('calibration entry', () => {
  it.each([
    ['50', { value: 50 }],
    [' 12.5 ', { value: 12.5 }],
    ['1e2', { value: 100 }],
    ['12 ft', { value: 12, unit: 'ft' }],
    ['24\'-6"', { value: 24.5, unit: 'ft' }],
    ['24\' 6"', { value: 24.5, unit: 'ft' }],
    ['24′6″', { value: 24.5, unit: 'ft' }],
    ['24 ft 6 in', { value: 24.5, unit: 'ft' }],
    ['18"', { value: 1.5, unit: 'ft' }],
    ['3.2 m', { value: 3.2, unit: 'm' }],
  ])('reads %j', (text, length) => {
    expect(readLength(text)).toEqual(length);
  });

  it.each([
    ['0', 'ft', 'greater than 0'],
    ['-5', 'ft', 'greater than 0'],
    ['abc', 'ft', 'as a number'],
    ['Infinity', 'ft', 'as a number'],
    // Read in part, these were 24 and 12 without a word.
    ['24\'-6"x', 'ft', 'as a number'],
    ['12 ft 3', 'ft', 'as a number'],
    ['12 ft', 'm', 'That length is in ft — choose ft'],
    ['4 m', 'ft', 'That length is in m — choose m'],
  ] as const)('refuses %j in %s', (text, unit, message) => {
    expect(calibrationProblem(text, unit, LINE)).toContain(message);
  });

  it('accepts a length in the chosen unit, and an empty entry is not yet a problem', () => {
    expect(calibrationProblem('24\'-6"', 'ft', LINE)).toBeNull();
    expect(calibrationProblem('12', 'm', LINE)).toBeNull();
    expect(calibrationProblem('', 'ft', LINE)).toBeNull();
  });

  it('refuses a reference line under 1 pt whatever the length', () => {
    expect(calibrationProblem('50', 'ft', [10, 10, 10.5, 10.5])).toContain('too short');
  });
});
