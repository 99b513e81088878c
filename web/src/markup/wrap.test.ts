import { describe, expect, it } from 'vitest';
import { textBoxHeight, wrapLines } from './wrap';

// Every character 1 wide.
const measure = (text: string) => text.length;

describe('wrapLines', () => {
  it.each([
    ['words to the width', 'aa bb cc dd', 5, ['aa bb', 'cc dd']],
    [
      'a word wider than the width alone, unbroken',
      'a verylongword b',
      5,
      ['a', 'verylongword', 'b'],
    ],
    ['typed breaks kept, an empty paragraph one empty line', 'one\n\ntwo', 10, ['one', '', 'two']],
    ['runs of white space as one space, none at the ends', '  aa   bb  ', 10, ['aa bb']],
  ])('%s', (_, text, width, lines) => {
    expect(wrapLines(text, width, measure)).toEqual(lines);
  });

  it.each([
    ['runs inside a line and the opening indent kept', '  aa   bb  ', 20, ['  aa   bb']],
    ['the run where a line breaks dropped', 'aa   bb  cc', 8, ['aa   bb', 'cc']],
    ['a paragraph of spaces kept as it stands', 'a\n   \nb', 9, ['a', '   ', 'b']],
  ])('keeping spaces: %s', (_, text, width, lines) => {
    expect(wrapLines(text, width, measure, true)).toEqual(lines);
  });
});

describe('textBoxHeight', () => {
  it('is never under 1.6 lines and grows 1.25 lines a line', () => {
    expect(textBoxHeight(0, 10)).toBe(16);
    expect(textBoxHeight(3, 10)).toBe(40);
  });
});
