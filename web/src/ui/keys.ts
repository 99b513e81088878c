// The name of a pressed key. WebKitGTK names some keys "Unidentified" (X
// turns Shift+Tab into ISO_Left_Tab, which it has no name for); the key's
// place on the keyboard (`code`) still tells which key it was.

export interface NamedKey {
  key: string;
  code: string;
}

const NAMES_BY_CODE: Readonly<Record<string, string>> = {
  Space: ' ',
  Minus: '-',
  Equal: '=',
  NumpadAdd: '+',
  NumpadSubtract: '-',
  NumpadEnter: 'Enter',
};

/** The event's `key`, or the name its `code` stands for when the key has no usable name. */
export function keyName({ key, code }: NamedKey): string {
  if (key !== '' && key !== 'Unidentified') return key;
  if (Object.hasOwn(NAMES_BY_CODE, code)) return NAMES_BY_CODE[code]!;
  const letterOrDigit = /^(?:Key([A-Z])|Digit(\d)|Numpad(\d))$/.exec(code);
  if (letterOrDigit)
    return (letterOrDigit[1] ?? letterOrDigit[2] ?? letterOrDigit[3]!).toLowerCase();
  return code;
}
