// Number text for path data and labels: always plain decimal, never exponent
// notation, which SVG path parsers and label readers do not expect.

/** The shortest text that reads back as `value`, written without an exponent. */
export function plainNumber(value: number): string {
  if (!Number.isFinite(value)) return '0';
  if (Object.is(value, -0)) return '0';
  const text = String(value);
  const exponentAt = text.indexOf('e');
  if (exponentAt < 0) return text;

  const negative = text.startsWith('-');
  const mantissa = text.slice(negative ? 1 : 0, exponentAt);
  const exponent = Number(text.slice(exponentAt + 1));
  const [whole = '', fraction = ''] = mantissa.split('.');
  const digits = whole + fraction;
  const pointAt = whole.length + exponent;
  let result: string;
  if (pointAt <= 0) result = '0.' + '0'.repeat(-pointAt) + digits;
  else if (pointAt >= digits.length) result = digits + '0'.repeat(pointAt - digits.length);
  else result = digits.slice(0, pointAt) + '.' + digits.slice(pointAt);
  return (negative ? '-' : '') + result;
}

/** One path command: the letter and its numbers, joined by single spaces. */
export function pathCommand(letter: string, ...numbers: number[]): string {
  return [letter, ...numbers.map(plainNumber)].join(' ');
}
