// A field's custom pattern: an ECMAScript expression without flags, found
// anywhere in the text unless it anchors itself.

export type PatternVerdict = 'pass' | 'fail' | 'invalid';

export function matchPattern(pattern: string, text: string): PatternVerdict {
  let expression: RegExp;
  try {
    expression = new RegExp(pattern);
  } catch {
    return 'invalid';
  }
  return text === '' || expression.test(text) ? 'pass' : 'fail';
}
