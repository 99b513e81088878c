// JSON text written a little at a time. A request that carries a document is tens of megabytes of JSON; writing it
// in one call holds the page's thread for as long as that takes, and handing it to a worker copies it whole.

/**
 * The JSON text of the value, as JSON.stringify writes it, in pieces made only as they are asked for: a string
 * longer than `sliceChars` comes in slices of about that length. Arrays and plain objects are walked; any other
 * value is written by JSON.stringify itself.
 */
export function* jsonPieces(
  value: unknown,
  sliceChars: number,
): Generator<string, void, undefined> {
  if (typeof value === 'string') {
    yield* stringPieces(value, sliceChars);
  } else if (Array.isArray(value)) {
    yield '[';
    for (let i = 0; i < value.length; i++) {
      if (i > 0) yield ',';
      const item: unknown = value[i];
      if (skipped(item)) yield 'null';
      else yield* jsonPieces(item, sliceChars);
    }
    yield ']';
  } else if (isPlainObject(value)) {
    yield '{';
    let first = true;
    for (const [key, item] of Object.entries(value)) {
      if (skipped(item)) continue;
      yield (first ? '' : ',') + JSON.stringify(key) + ':';
      first = false;
      yield* jsonPieces(item, sliceChars);
    }
    yield '}';
  } else {
    yield JSON.stringify(value) ?? 'null';
  }
}

// What JSON.stringify leaves out of an object and writes as null in an array.
function skipped(value: unknown): boolean {
  return value === undefined || typeof value === 'function' || typeof value === 'symbol';
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null) return false;
  const prototype: unknown = Object.getPrototypeOf(value);
  return (
    (prototype === Object.prototype || prototype === null) &&
    typeof (value as { toJSON?: unknown }).toJSON !== 'function'
  );
}

function* stringPieces(text: string, sliceChars: number): Generator<string, void, undefined> {
  if (text.length <= sliceChars) {
    yield JSON.stringify(text);
    return;
  }
  yield '"';
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + sliceChars, text.length);
    // A pair of surrogates stays in one slice: apart, each would be written as an escape of its own.
    if (end < text.length && end - start > 1 && isHighSurrogate(text.charCodeAt(end - 1))) end--;
    yield JSON.stringify(text.slice(start, end)).slice(1, -1);
    start = end;
  }
  yield '"';
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}
