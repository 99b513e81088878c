import { describe, expect, it } from 'vitest';
import type { FieldFormat } from '../markup';
import { applyInputMask, formatCurrency, looksLikeEmail } from './inputMasks';

describe('applyInputMask', () => {
  it.each<[FieldFormat | undefined, string, string]>([
    ['phone', '5551234567', '555-123-4567'],
    ['phone', '(555) 123-45678', '555-123-4567'],
    ['phone', '5551', '555-1'],
    ['phone', '555', '555'],
    ['ssn', '123456789', '123-45-6789'],
    ['zip', '9021a0x5', '90210'],
    ['zip', 'abc', ''],
    ['number', '1,234.5-x', '1,234.5-'],
    ['currency', '$1,2a34.5', '$1,234.5'],
    ['email', 'A b@c', 'A b@c'],
    [undefined, 'anything 1', 'anything 1'],
  ])('%s keeps %j as %j', (format, typed, kept) =>
    expect(applyInputMask(format, typed)).toBe(kept),
  );
});

describe('formatCurrency', () => {
  it.each([
    ['1234.5', '$1,234.50'],
    ['$1,234,567.891', '$1,234,567.89'],
    ['0.125', '$0.13'],
    ['0.1', '$0.10'],
    ['.5', '$0.50'],
    ['99999999999999999999.995', '$100,000,000,000,000,000,000.00'],
    ['12.', '$12.00'],
  ])('%s becomes %s', (typed, shown) => expect(formatCurrency(typed)).toBe(shown));

  it('leaves a text without a number alone', () => {
    expect(formatCurrency('$')).toBeNull();
    expect(formatCurrency('.')).toBeNull();
  });
});

describe('looksLikeEmail', () => {
  it.each([
    ['site@harbour.co', true],
    ['a@b', false],
    ['a b@c.d', false],
    ['@c.d', false],
  ])('%s: %s', (text, fine) => expect(looksLikeEmail(text)).toBe(fine));
});
