import { describe, expect, it } from 'vitest';
import { nearestBox, wordAt } from './textSelection';

// Two lines of two pieces each, and a wide gap between the pieces of a line.
const boxes = [
  { left: 100, top: 100, right: 200, bottom: 112 },
  { left: 300, top: 100, right: 400, bottom: 112 },
  { left: 100, top: 130, right: 180, bottom: 142 },
  { left: 300, top: 130, right: 360, bottom: 142 },
];

describe('nearestBox', () => {
  it.each([
    ['left margin beside the second line', 20, 136, { index: 2, side: 'before' }],
    ['right margin beside the first line', 700, 104, { index: 1, side: 'after' }],
    ['inside a piece', 150, 104, { index: 0, side: 'inside' }],
    ['in the gap, nearer the right piece', 280, 136, { index: 3, side: 'before' }],
    ['between the lines, nearer the lower one', 150, 125, { index: 2, side: 'inside' }],
    ['far below every line', 320, 900, { index: 3, side: 'inside' }],
  ])('%s', (_, x, y, hit) => {
    expect(nearestBox(boxes, x, y)).toEqual(hit);
  });

  it('answers null without text', () => {
    expect(nearestBox([], 10, 10)).toBeNull();
  });
});

describe('wordAt', () => {
  it.each([
    ['SEE A-102, DETAIL 4', 6, [4, 9]],
    ['SEE A-102, DETAIL 4', 4, [4, 9]],
    ['SEE A-102, DETAIL 4', 9, [4, 9]],
    ['GRID C.5/3', 7, [5, 10]],
    ['static pressure', 2, [0, 6]],
    ['A-', 0, [0, 1]],
  ])('%s at %i', (text, offset, word) => {
    expect(wordAt(text, offset)).toEqual(word);
  });

  it('answers null on a run of spaces and marks', () => {
    expect(wordAt('A  --  B', 4)).toBeNull();
  });
});
