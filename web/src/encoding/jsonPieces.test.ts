import { describe, expect, it } from 'vitest';
import { jsonPieces } from './jsonPieces';

class Point {
  x = 1;
  y = 2;
}

describe('jsonPieces', () => {
  it.each<[string, unknown]>([
    ['a long plain string', 'abcdefghij'.repeat(5)],
    ['escapes on every slice edge', 'a"b\\c\nd\u0001e\u2028f'.repeat(7)],
    ['surrogate pairs across slice edges', 'abc😀de😀f😀😀😀g'],
    ['lone surrogates', 'abc\ud83d' + 'x'.repeat(9) + '\ude00yz'],
    ['an empty string, object and array', { a: '', b: {}, c: [] }],
    [
      'what JSON leaves out or writes as null',
      { u: undefined, f: () => 1, s: Symbol('s'), list: [undefined, () => 1, Symbol('t'), null] },
    ],
    ['numbers and booleans', [0, -0, 1.5, 1e21, NaN, Infinity, true, false, null]],
    [
      'values written by their own JSON',
      { when: new Date(0), point: new Point(), custom: { toJSON: () => 'mine' } },
    ],
    ['an object without a prototype', Object.assign(Object.create(null) as object, { k: 'v' })],
    [
      'a request with a document in it',
      {
        requestId: 'r',
        payload: {
          messages: [
            { role: 'user', content: [{ type: 'document', source: { data: 'QUJD'.repeat(40) } }] },
          ],
        },
        gatewayUrl: null,
      },
    ],
  ])('writes %s as JSON.stringify does', (_name, value) => {
    expect([...jsonPieces(value, 4)].join('')).toBe(JSON.stringify(value));
  });

  it('cuts a long string into slices of the given length', () => {
    const pieces = [...jsonPieces({ data: 'x'.repeat(10) }, 4)];
    expect(pieces).toEqual(['{', '"data":', '"', 'xxxx', 'xxxx', 'xx', '"', '}']);
  });
});
