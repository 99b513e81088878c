import { describe, expect, it } from 'vitest';
import {
  annotBounds,
  cloudPath,
  cranePath,
  fieldNameOf,
  formatLength,
  labelScale,
  larrowLastSegment,
  larrowPath,
  leaderAnchor,
  ledgerHeight,
  legendEntries,
  legendSize,
  measureLabel,
  measurementLedger,
  mergeLineRects,
  offsetAnnot,
  pageScale,
  pillWidth,
  plainNumber,
  polylineLength,
  polylineMidpoint,
  readingOrderKey,
  simplifyPoints,
  slugify,
  smoothPoints,
  subtractMarked,
  tabOrderKey,
  turnAnnot,
  turnsBetween,
  type Annot,
  type Box,
  type FormFieldAnnot,
  type LArrowAnnot,
  type LeaderAnnot,
  type MeasureAnnot,
} from './index';
import { everyMarkup } from '../testing/markupFixtures';

const base = { id: 'a-1', page: 1, color: '#e5484d', opacity: 1 };
const box = { x: 10, y: 20, w: 30, h: 40 };

const larrow = (fields: Partial<LArrowAnnot> = {}): LArrowAnnot => ({
  ...base,
  type: 'larrow',
  x1: 0,
  y1: 0,
  x2: 100,
  y2: 0,
  label: '',
  strokeWidth: 2,
  head: false,
  ...fields,
});

const measure = (points: number[], fields: Partial<MeasureAnnot> = {}): MeasureAnnot => ({
  ...base,
  type: 'measure',
  points,
  strokeWidth: 2,
  ...fields,
});

/** A scale of 1 ft per 10 pt on page 1. */
const scaleAnnot: Annot = {
  ...base,
  id: 'a-scale',
  type: 'scale',
  x1: 0,
  y1: 0,
  x2: 100,
  y2: 0,
  realLength: 10,
  unit: 'ft',
};

describe('plainNumber', () => {
  it.each<[number, string]>([
    [12, '12'],
    [-0.5, '-0.5'],
    [1e-7, '0.0000001'],
    [-2.5e-8, '-0.000000025'],
    [1.5e21, '1500000000000000000000'],
    [-0, '0'],
    [NaN, '0'],
  ])('writes %s as %s', (value, text) => {
    expect(plainNumber(value)).toBe(text);
  });
});

describe('annotBounds and offsetAnnot', () => {
  const rects: Box[] = [
    { x: 5, y: 5, w: 10, h: 4 },
    { x: 2, y: 12, w: 20, h: 4 },
  ];
  // [record, bounds, the moved record's changed fields by (3, 4), or null when it stays]
  it.each<[string, Annot, Box, Record<string, unknown> | null]>([
    ['rect', { ...base, type: 'rect', ...box, strokeWidth: 2 }, box, { x: 13, y: 24 }],
    ['text', { ...base, type: 'text', ...box, text: 'x', fontSize: 12 }, box, { x: 13, y: 24 }],
    [
      'note',
      { ...base, type: 'note', x: 1, y: 2, text: '' },
      { x: 1, y: 2, w: 20, h: 20 },
      { x: 4, y: 6 },
    ],
    [
      'crane',
      { ...base, type: 'crane', cx: 50, cy: 50, r1: 10, r2: 30, strokeWidth: 2 },
      { x: 20, y: 20, w: 60, h: 60 },
      { cx: 53, cy: 54 },
    ],
    [
      'arrow',
      { ...base, type: 'arrow', x1: 10, y1: 50, x2: 0, y2: 5, strokeWidth: 2 },
      { x: 0, y: 5, w: 10, h: 45 },
      { x1: 13, y1: 54, x2: 3, y2: 9 },
    ],
    [
      'larrow with via points',
      larrow({ via: [50, -20, 60, 30] }),
      { x: 0, y: -20, w: 100, h: 50 },
      { x1: 3, y1: 4, x2: 103, y2: 4, via: [53, -16, 63, 34] },
    ],
    [
      'leader (tip not in the bounds)',
      {
        ...base,
        type: 'leader',
        ...box,
        tipX: 200,
        tipY: 200,
        text: '',
        fontSize: 12,
        strokeWidth: 1,
      },
      box,
      { x: 13, y: 24, tipX: 203, tipY: 204 },
    ],
    [
      'measure',
      measure([0, 0, 10, 5, 4, 9]),
      { x: 0, y: 0, w: 10, h: 9 },
      { points: [3, 4, 13, 9, 7, 13] },
    ],
    ['highlight', { ...base, type: 'highlight', rects }, { x: 2, y: 5, w: 20, h: 11 }, null],
    [
      'textedit',
      {
        ...base,
        type: 'textedit',
        ...box,
        text: 'x',
        fontSize: 12,
        lineHeight: 14,
        bg: '#ffffff',
        baseline: 10,
        indent: 1,
      },
      box,
      null,
    ],
    [
      'a type this version does not know',
      { ...base, type: 'hologram' } as unknown as Annot,
      { x: 0, y: 0, w: 0, h: 0 },
      null,
    ],
    [
      'the type "constructor"',
      { ...base, type: 'constructor' } as unknown as Annot,
      { x: 0, y: 0, w: 0, h: 0 },
      null,
    ],
  ])('%s', (_, annot, bounds, moved) => {
    expect(annotBounds(annot)).toEqual(bounds);
    const result = offsetAnnot(annot, 3, 4);
    if (moved === null) {
      expect(result).toBe(annot);
    } else {
      expect(result).toEqual({ ...annot, ...moved });
      expect(result).not.toBe(annot);
    }
  });
});

describe('label pills', () => {
  it.each<[number, number, number]>([
    [612, 792, 1],
    [300, 200, 1],
    [2448, 1584, 1584 / 612],
    [10000, 9000, 8],
  ])('labelScale of %s × %s is %s', (w, h, scale) => {
    expect(labelScale(w, h)).toBeCloseTo(scale);
  });

  it.each<[string, number, number]>([
    ['', 1, 34],
    ['CRANE', 1, 5 * 11 * 0.68 + 16],
    ['CRANE', 2, (5 * 11 * 0.68 + 16) * 2],
  ])('pillWidth of %j at %s', (text, scale, width) => {
    expect(pillWidth(text, scale)).toBeCloseTo(width);
  });
});

describe('cloudPath', () => {
  it('draws one outward arc per side of a small box', () => {
    expect(cloudPath(0, 0, 17, 17, 9)).toBe(
      'M 0 0 A 9 9 0 0 1 17 0 A 9 9 0 0 1 17 17 A 9 9 0 0 1 0 17 A 9 9 0 0 1 0 0 Z',
    );
  });

  it('splits each side into chords of about 1.7 radii', () => {
    const path = cloudPath(0, 0, 100, 10);
    // 100 / 15.3 rounds to 7 chords; 10 / 15.3 to 1 (never fewer than one).
    expect(path.match(/A /g)).toHaveLength(7 + 1 + 7 + 1);
    expect(path).not.toMatch(/e[-+]/);
  });
});

describe('labelled arrow path', () => {
  it.each<[string, LArrowAnnot, string]>([
    ['two points', larrow(), 'M 0 0 L 100 0'],
    [
      'a head pulls the end back inside it',
      larrow({ head: true, strokeWidth: 4 }),
      // 0.85 × max(8, 3.5 × 4) = 11.9
      'M 0 0 L 88.1 0',
    ],
    [
      'sharp corners through via points',
      larrow({ sharp: true, via: [50, 50] }),
      'M 0 0 L 50 50 L 100 0',
    ],
    [
      'a smooth curve through via points',
      larrow({ via: [50, 60] }),
      'M 0 0 C 8.333333333333334 10 33.33333333333333 60 50 60 C 66.66666666666667 60 91.66666666666667 10 100 0',
    ],
  ])('%s', (_, annot, path) => {
    expect(larrowPath(annot)).toBe(path);
  });

  it('applies the mapper to every point, control points included', () => {
    const path = larrowPath(larrow({ via: [50, 60] }), (x, y) => [x, 1000 - y]);
    expect(path).toBe(
      'M 0 1000 C 8.333333333333334 990 33.33333333333333 940 50 940 C 66.66666666666667 940 91.66666666666667 990 100 1000',
    );
  });

  it('gives the last segment for the head', () => {
    expect(larrowLastSegment(larrow({ via: [50, 60, 70, 80] }))).toEqual([70, 80, 100, 0]);
  });
});

describe('polylines', () => {
  it.each<[string, number[], number, [number, number]]>([
    ['one segment', [0, 0, 30, 40], 50, [15, 20]],
    ['two segments', [0, 0, 10, 0, 10, 30], 40, [10, 10]],
    ['a zero-length list', [5, 5, 5, 5], 0, [5, 5]],
    ['a zero-length first segment', [1, 1, 1, 1, 11, 1], 10, [6, 1]],
  ])('%s', (_, points, length, midpoint) => {
    expect(polylineLength(points)).toBe(length);
    expect(polylineMidpoint(points)).toEqual(midpoint);
  });

  it('smooths inner points over the unsmoothed input and keeps the ends', () => {
    expect(smoothPoints([0, 0, 10, 30, 20, 0, 30, 0], 1)).toEqual([0, 0, 10, 10, 20, 10, 30, 0]);
    expect(smoothPoints([0, 0, 5, 5])).toEqual([0, 0, 5, 5]);
  });

  it.each<[string, number[], number, number[]]>([
    ['collinear points keep only the ends', [0, 0, 1, 1, 2, 2, 3, 3], 0.1, [0, 0, 3, 3]],
    [
      'a corner beyond the tolerance stays',
      [0, 0, 5, 0.1, 10, 0, 10, 10],
      1,
      [0, 0, 10, 0, 10, 10],
    ],
    ['two points stay', [0, 0, 9, 9], 5, [0, 0, 9, 9]],
  ])('simplifyPoints: %s', (_, points, tolerance, result) => {
    expect(simplifyPoints(points, tolerance)).toEqual(result);
  });
});

describe('text-markup rectangles', () => {
  it('keeps tight glyph boxes over a loose container and joins touching boxes per line', () => {
    const runs = mergeLineRects([
      { x: 0, y: 0, w: 200, h: 30 }, // container of the first line's glyphs
      { x: 10, y: 10, w: 20, h: 10 },
      { x: 30.5, y: 11, w: 20, h: 10 },
      { x: 80, y: 10, w: 10, h: 10 },
      { x: 10, y: 40, w: 20, h: 10 },
    ]);
    expect(runs).toEqual([
      { x: 10, y: 10, w: 40.5, h: 11 },
      { x: 80, y: 10, w: 10, h: 10 },
      { x: 10, y: 40, w: 20, h: 10 },
    ]);
  });

  const highlight = (rects: Box[], fields: Partial<Annot> = {}): Annot =>
    ({ ...base, type: 'highlight', rects, ...fields }) as Annot;

  it.each<[string, Annot[], Box[]]>([
    ['nothing marked yet', [], [{ x: 0, y: 0, w: 100, h: 10 }]],
    [
      'a marked middle is cut out',
      [highlight([{ x: 40, y: 0, w: 20, h: 10 }])],
      [
        { x: 0, y: 0, w: 40, h: 10 },
        { x: 60, y: 0, w: 40, h: 10 },
      ],
    ],
    ['pieces under 1 pt are dropped', [highlight([{ x: 0.5, y: 0, w: 100, h: 10 }])], []],
    [
      'another colour, type or page does not count',
      [
        highlight([{ x: 0, y: 0, w: 100, h: 10 }], { color: '#3b82f6' }),
        highlight([{ x: 0, y: 0, w: 100, h: 10 }], { page: 2 }),
        highlight([{ x: 0, y: 0, w: 100, h: 10 }], { type: 'underline' }),
      ],
      [{ x: 0, y: 0, w: 100, h: 10 }],
    ],
    [
      'a much taller box off the line that covers it drops it',
      [highlight([{ x: -5, y: -5, w: 110, h: 40 }])],
      [],
    ],
  ])('subtractMarked: %s', (_, annots, result) => {
    expect(
      subtractMarked([{ x: 0, y: 0, w: 100, h: 10 }], annots, 'highlight', '#e5484d', 1),
    ).toEqual(result);
  });
});

describe('leaderAnchor', () => {
  const leader = (tipX: number, tipY: number): LeaderAnnot => ({
    ...base,
    type: 'leader',
    x: 0,
    y: 0,
    w: 100,
    h: 40,
    tipX,
    tipY,
    text: '',
    fontSize: 12,
    strokeWidth: 1,
  });
  it.each<[string, number, number, [number, number]]>([
    ['tip inside the box', 60, 25, [60, 25]],
    ['tip at the centre', 50, 20, [50, 20]],
    ['tip straight right', 300, 20, [100, 20]],
    ['tip straight below', 50, 100, [50, 40]],
    ['tip up and right, leaving through the top', 100, -80, [60, 0]],
  ])('%s', (_, x, y, anchor) => {
    expect(leaderAnchor(leader(x, y))).toEqual(anchor);
  });
});

describe('form fields', () => {
  const field = (fields: Partial<FormFieldAnnot>): FormFieldAnnot => ({
    ...base,
    type: 'formfield',
    ...box,
    kind: 'text',
    name: 'stored',
    ...fields,
  });

  it.each<[string, string]>([
    ["  Owner's Name (print)  ", 'owner_s_name_print'],
    ['Día 1', 'd_a_1'],
    ['***', ''],
  ])('slugify(%j) is %j', (text, slug) => {
    expect(slugify(text)).toBe(slug);
  });

  it.each<[string, Partial<FormFieldAnnot>, string]>([
    ['the label when the name was not typed', { label: 'Job Site' }, 'job_site'],
    ['a typed name', { label: 'Job Site', nameCustom: true, name: 'site1' }, 'site1'],
    [
      'the label when the typed name is empty',
      { label: 'Job Site', nameCustom: true, name: '' },
      'job_site',
    ],
    ['the stored name without a usable label', { label: '!!' }, 'stored'],
  ])('fieldNameOf: %s', (_, fields, name) => {
    expect(fieldNameOf(field(fields))).toBe(name);
  });

  it('orders fields by rows of 12 pt, then left to right, numbered ones first', () => {
    const a = field({ id: 'a', page: 1, y: 100, x: 300 });
    const b = field({ id: 'b', page: 1, y: 98, x: 50 }); // same row as a
    const c = field({ id: 'c', page: 1, y: 130, x: 0 });
    const d = field({ id: 'd', page: 2, y: 0, x: 0, tabOrder: 5 });
    expect(readingOrderKey(a)).toBe(1_000_000_000 + 8 * 10_000 + 300);
    const order = [a, c, d, b].sort((p, q) => tabOrderKey(p) - tabOrderKey(q));
    expect(order.map((f) => f.id)).toEqual(['d', 'b', 'a', 'c']);
  });
});

describe('measurement', () => {
  it.each<[number, 'ft' | 'm', string]>([
    [12, 'ft', '~ 12 ft'],
    [7.25, 'm', '~ 7.3 m'],
    [123.6, 'ft', '~ 124 ft'],
    [99.96, 'ft', '~ 100 ft'],
    [0.04, 'm', '~ 0 m'],
    [2.5e21, 'ft', '~ 2500000000000000000000 ft'],
    [3e-9, 'm', '~ 0 m'],
  ])('formatLength(%s, %s) is %j', (value, unit, text) => {
    expect(formatLength(value, unit)).toBe(text);
  });

  it('takes the scale from the first scale line of usable length on the page', () => {
    const zeroLength = { ...scaleAnnot, id: 'z', x2: 0 };
    const otherPage = { ...scaleAnnot, page: 2, realLength: 99 };
    expect(pageScale([otherPage, zeroLength, scaleAnnot], 1)).toEqual({
      unitsPerPt: 0.1,
      unit: 'ft',
    });
    expect(pageScale([otherPage], 1)).toBeNull();
    expect(pageScale([{ ...scaleAnnot, realLength: 0 }], 1)).toBeNull();
  });

  it.each<[string, MeasureAnnot, boolean, string]>([
    ['without a scale', measure([0, 0, 100, 0]), false, 'not calibrated'],
    ['with a scale', measure([0, 0, 30, 40, 30, 90]), true, '~ 10 ft'],
    ['with a label', measure([0, 0, 125, 0], { label: 'Fence' }), true, 'Fence · ~ 12.5 ft'],
  ])('measureLabel %s', (_, annot, calibrated, label) => {
    expect(measureLabel(annot, calibrated ? { unitsPerPt: 0.1, unit: 'ft' } : null)).toBe(label);
  });

  it('lists the measures with subtotals for colours used twice when colours differ', () => {
    const red = '#e5484d';
    const blue = '#3b82f6';
    const annots: Annot[] = [
      scaleAnnot,
      measure([0, 0, 100, 0], { id: 'm1', label: 'Trench' }),
      measure([0, 0, 50, 0], { id: 'm2', color: blue }),
      measure([0, 0, 200, 0], { id: 'm3' }),
      measure([0, 0, 999, 0], { id: 'elsewhere', page: 2 }),
    ];
    expect(measurementLedger(annots, 1)).toEqual({
      rows: [
        { color: red, label: 'Trench', value: '~ 10 ft' },
        { color: blue, label: 'Measurement 2', value: '~ 5 ft' },
        { color: red, label: 'Measurement 3', value: '~ 20 ft' },
      ],
      groups: [{ color: red, label: 'subtotal', value: '~ 30 ft' }],
      total: '~ 35 ft',
    });
  });

  it('has no subtotal when every measure has one colour, and dashes without a scale', () => {
    const ledger = measurementLedger([measure([0, 0, 10, 0]), measure([0, 0, 20, 0])], 1);
    expect(ledger.groups).toEqual([]);
    expect(ledger.rows.map((row) => row.value)).toEqual(['—', '—']);
    expect(ledger.total).toBe('—');
  });

  it.each<[number, number, number]>([
    [0, 0, 42],
    [3, 0, 81],
    [3, 1, 98],
  ])('ledgerHeight(%s rows, %s groups) is %s', (rows, groups, height) => {
    expect(ledgerHeight(rows, groups)).toBe(height);
  });
});

describe('legend', () => {
  it('lists each labelled callout, arrow and crane once per label and colour', () => {
    const annots: Annot[] = [
      {
        ...base,
        type: 'callout',
        ...box,
        shape: 'circle',
        label: 'Staging',
        labelDx: 0,
        labelDy: 0,
        strokeWidth: 2,
      },
      larrow({ label: 'Staging' }),
      larrow({ label: 'Staging', color: '#3b82f6' }),
      larrow({ label: '' }),
      { ...base, type: 'crane', cx: 0, cy: 0, r1: 1, r2: 2, label: 'CRANE', strokeWidth: 2 },
      { ...base, type: 'text', ...box, text: 'Staging', fontSize: 12 },
      larrow({ label: 'Other page', page: 2 }),
    ];
    expect(legendEntries(annots, 1)).toEqual([
      { label: 'Staging', color: '#e5484d' },
      { label: 'Staging', color: '#3b82f6' },
      { label: 'CRANE', color: '#e5484d' },
    ]);
  });

  it.each<[number[], { w: number; h: number }]>([
    [[], { w: 120, h: 28 }],
    [[20], { w: 172, h: 44 }],
    [[3, 5], { w: 120, h: 60 }],
  ])('legendSize of labels of lengths %j', (lengths, size) => {
    const entries = lengths.map((n) => ({ label: 'x'.repeat(n), color: '#000000' }));
    const result = legendSize(entries);
    expect(result.w).toBeCloseTo(size.w);
    expect(result.h).toBe(size.h);
  });
});

describe('cranePath', () => {
  it('draws the icon at its size round the centre in plain numbers', () => {
    const path = cranePath(100, 200, 10);
    const numbersOf = (text: string) =>
      text
        .split(' ')
        .filter((t) => !/[A-Z]/.test(t))
        .map(Number);
    const strokes = path.split(/ (?=M )/);
    expect(strokes).toHaveLength(13);
    const expectClose = (actual: number[], expected: number[]) => {
      expect(actual).toHaveLength(expected.length);
      actual.forEach((value, i) => expect(value).toBeCloseTo(expected[i]!, 9));
    };
    // The base, and the hoist line ending in the hook's curve.
    expectClose(numbersOf(strokes[0]!), [96, 202, 103.8, 202, 103.8, 203.2, 96, 203.2, 96, 202]);
    expect(strokes[12]).toMatch(/^M \S+ \S+ L \S+ \S+ C( \S+){6}$/);
    expectClose(
      numbersOf(strokes[12]!),
      [96.4, 195.8, 96.4, 199.4, 96.4, 200.5, 95.1, 200.3, 95.3, 199.4],
    );
    // A wheel: a move and four quarter circles.
    expect(strokes[1]!.match(/C /g)).toHaveLength(4);
    expect(path).not.toMatch(/e[-+]/);
  });
});

describe('turning with the page', () => {
  const [width, height] = [612, 792];
  const clockwise = turnsBetween(width, height, 0, 90)[0]!;
  const centre = (b: Box) => [b.x + b.w / 2, b.y + b.h / 2];
  // Kinds drawn upright keep their box's size; the rest turn it.
  const UPRIGHT = new Set([
    'text',
    'textedit',
    'note',
    'stamp',
    'signature',
    'leader',
    'legend',
    'mledger',
    'formfield',
  ]);

  it.each(everyMarkup().map((annot) => [annot.id, annot] as const))(
    '%s stays on its content and comes back after four quarter turns',
    (_, annot) => {
      const turned = turnAnnot(annot, clockwise);
      const [cx, cy] = centre(annotBounds(annot));
      expect(centre(annotBounds(turned))).toEqual(clockwise.point(cx!, cy!));
      const { w, h } = annotBounds(annot);
      const size = [annotBounds(turned).w, annotBounds(turned).h];
      expect(size).toEqual(UPRIGHT.has(annot.type) ? [w, h] : [h, w]);

      // The page turns 612 × 792, 792 × 612, and so on.
      const around = [0, 90, 180, 270].reduce((record, from) => {
        const [w, h] = from % 180 === 0 ? [width, height] : [height, width];
        return turnsBetween(w, h, from, from + 90).reduce(turnAnnot, record);
      }, annot);
      expect(around).toEqual(annot);
      const back = turnsBetween(height, width, 90, 0).reduce(turnAnnot, turned);
      expect(back).toEqual(annot);
    },
  );

  it('keeps lengths, so a calibrated measure reads the same', () => {
    const page = [scaleAnnot, measure([0, 0, 30, 40, 90, 40])];
    const turned = page.map((annot) => turnAnnot(annot, clockwise));
    expect(measureLabel(turned[1] as MeasureAnnot, pageScale(turned, 1))).toBe(
      measureLabel(page[1] as MeasureAnnot, pageScale(page, 1)),
    );
  });
});
