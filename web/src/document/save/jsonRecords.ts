// The source text of each record of a sidecar's list, so that a record this
// version cannot read is written back exactly as it came (a number such as
// 1e400 would not survive a parse and a new serialisation). The text is
// known to be valid JSON: only the edges of values are looked for.

const WHITESPACE = new Set([' ', '\t', '\n', '\r']);

function skipWhitespace(text: string, at: number): number {
  while (WHITESPACE.has(text[at]!)) at++;
  return at;
}

/** The index just past the string that opens at `at`. */
function skipString(text: string, at: number): number {
  for (let i = at + 1; ; i++) {
    const char = text[i];
    if (char === '\\') i++;
    else if (char === '"') return i + 1;
  }
}

/** The index just past the value that starts at `at`. */
function skipValue(text: string, at: number): number {
  const first = text[at];
  if (first === '"') return skipString(text, at);
  if (first !== '{' && first !== '[') {
    let i = at;
    while (i < text.length && !WHITESPACE.has(text[i]!) && !',]}'.includes(text[i]!)) i++;
    return i;
  }
  let depth = 0;
  for (let i = at; ; i++) {
    const char = text[i];
    if (char === '"') i = skipString(text, i) - 1;
    else if (char === '{' || char === '[') depth++;
    else if (char === '}' || char === ']') {
      depth--;
      if (depth === 0) return i + 1;
    }
  }
}

/** Where the value of the object's last member named `key` starts (the last one is the one a parse keeps). */
function memberValueAt(text: string, key: string): number | null {
  let at = skipWhitespace(text, 0) + 1;
  let found: number | null = null;
  for (;;) {
    at = skipWhitespace(text, at);
    if (text[at] === '}') return found;
    const keyEnd = skipString(text, at);
    const name: unknown = JSON.parse(text.slice(at, keyEnd));
    const valueAt = skipWhitespace(text, skipWhitespace(text, keyEnd) + 1);
    if (name === key) found = valueAt;
    at = skipWhitespace(text, skipValue(text, valueAt));
    if (text[at] === ',') at++;
  }
}

/** The text of each element of the object's "annots" array, in order. */
export function recordTexts(text: string): string[] {
  const listAt = memberValueAt(text, 'annots');
  if (listAt === null) return [];
  const texts: string[] = [];
  let at = skipWhitespace(text, listAt + 1);
  while (text[at] !== ']') {
    const end = skipValue(text, at);
    texts.push(text.slice(at, end));
    at = skipWhitespace(text, end);
    if (text[at] === ',') at = skipWhitespace(text, at + 1);
  }
  return texts;
}
