// What a fill-in box keeps of the typed text for its format, and the checks
// and clean-ups made when the box is left. Money is handled as decimal text,
// never as a binary float, so what is shown and saved is exactly what was typed.

import type { FieldFormat } from '../markup';

const digitGroups = (text: string, sizes: readonly number[]): string => {
  let digits = text.replace(/\D/g, '').slice(
    0,
    sizes.reduce((a, b) => a + b, 0),
  );
  const groups: string[] = [];
  for (const size of sizes) {
    if (digits === '') break;
    groups.push(digits.slice(0, size));
    digits = digits.slice(size);
  }
  return groups.join('-');
};

/** The typed text as the box keeps it, applied to the whole text after each change. */
export function applyInputMask(format: FieldFormat | undefined, text: string): string {
  switch (format) {
    case 'phone':
      return digitGroups(text, [3, 3, 4]);
    case 'ssn':
      return digitGroups(text, [3, 2, 4]);
    case 'zip':
      return text.replace(/\D/g, '').slice(0, 5);
    case 'number':
      return text.replace(/[^\d.,-]/g, '');
    case 'currency':
      return text.replace(/[^\d.$,]/g, '');
    default:
      return text;
  }
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const looksLikeEmail = (text: string) => EMAIL.test(text);

/** "$" and the amount with grouped thousands and two decimals, rounded half away from zero; null without a number. */
export function formatCurrency(text: string): string | null {
  const match = /^\d*(?:\.\d*)?/.exec(text.replace(/[^\d.]/g, ''));
  const number = match?.[0] ?? '';
  if (!/\d/.test(number)) return null;
  const [whole = '', fraction = ''] = number.split('.');
  let cents = BigInt(whole || '0') * 100n + BigInt((fraction + '00').slice(0, 2));
  if ((fraction[2] ?? '0') >= '5') cents += 1n;
  const units = (cents / 100n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return `$${units}.${(cents % 100n).toString().padStart(2, '0')}`;
}
