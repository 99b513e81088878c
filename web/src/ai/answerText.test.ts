import { describe, expect, it } from 'vitest';
import { appendAnswerText } from './answerText';

describe('appendAnswerText', () => {
  it.each([
    [
      'a new request starts a paragraph',
      'I will fill the fields first.',
      'I filled',
      true,
      'I will fill the fields first.\n\nI filled',
    ],
    ['pieces of one request join as they come', 'I will fi', 'll the', false, 'I will fill the'],
    ['the first text of the answer', '', 'Sure', true, 'Sure'],
    ['a request that starts on a line of its own', 'Done.\n', 'Next', true, 'Done.\nNext'],
    ['a piece without text', 'Done.', '', true, 'Done.'],
  ])('%s', (_, answer, piece, starts, joined) => {
    expect(appendAnswerText(answer, piece, starts)).toBe(joined);
  });
});
