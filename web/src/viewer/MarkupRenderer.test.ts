import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { ANNOT_TYPES, arrowHeadPoints, drawAnnotSvg, type Annot, type SvgNode } from '../markup';
import { everyMarkup, RED_PNG } from '../testing/markupFixtures';
import { MarkupRenderer, svgContext, type ScreenView } from './MarkupRenderer';

const base = { page: 1, color: '#e5484d', opacity: 1 };
const scaleLine: Annot = {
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
const measure: Annot = {
  ...base,
  id: 'a-measure',
  type: 'measure',
  points: [0, 50, 200, 50],
  strokeWidth: 2,
};

const VIEW: ScreenView = { scale: 1, showScale: true, selectedId: null, labelEditingId: null };

/** The drawing of one markup among the page's markups, as a flat list of its elements. */
function elements(annot: Annot, pageAnnots: Annot[] = [annot], view = VIEW): SvgNode[] {
  const node = drawAnnotSvg(annot, svgContext(pageAnnots, 1, view));
  const walk = (n: SvgNode): SvgNode[] => [
    n,
    ...n.children.flatMap((c) => (typeof c === 'string' ? [] : walk(c))),
  ];
  return node ? walk(node) : [];
}
const tags = (annot: Annot, page?: Annot[]) => elements(annot, page).map((n) => n.tag);
const texts = (annot: Annot, page?: Annot[], view?: ScreenView) =>
  elements(annot, page, view).flatMap((n) => n.children.filter((c) => typeof c === 'string'));

const render = (annots: Annot[]) =>
  renderToStaticMarkup(createElement('svg', {}, createElement(MarkupRenderer, { annots })));

describe('MarkupRenderer', () => {
  it('gives every markup of every type its own element, in list order', () => {
    const annots = everyMarkup();
    expect(new Set(annots.map((a) => a.type))).toEqual(new Set(ANNOT_TYPES));
    for (const annot of annots) expect(drawAnnotSvg(annot, svgContext(annots, 1))).not.toBeNull();
    const markup = render([
      { ...base, id: 'a-1', type: 'note', x: 0, y: 0, text: '' },
      { ...base, id: 'a-2', type: 'rect', x: 0, y: 0, w: 9, h: 9, strokeWidth: 0, fill: '#00ff00' },
    ]);
    // Later markups lie over earlier ones; attributes reach the SVG in its own spelling.
    expect(markup).toMatch(/^<svg><g[^>]*><rect[^>]*rx="3"[^>]*>.*<\/g><rect[^>]*fill="#00ff00"/);
    expect(markup).toContain('stroke-width="0"');
  });

  it.each([
    [
      'a text shows every line it wraps to in its width, line breaks kept',
      {
        ...base,
        id: 'a-t',
        type: 'text',
        x: 0,
        y: 0,
        w: 60,
        h: 40,
        fontSize: 12,
        text: 'one two three four five six\nseven',
      },
      ['one two', 'three four', 'five six', 'seven'],
    ],
    [
      'a leader shows each of its lines',
      {
        ...base,
        id: 'a-l',
        type: 'leader',
        x: 0,
        y: 0,
        w: 100,
        h: 40,
        tipX: 200,
        tipY: 200,
        fontSize: 12,
        strokeWidth: 2,
        text: 'first\nsecond',
      },
      ['first', 'second'],
    ],
    [
      'a replaced text shows every line',
      {
        ...base,
        id: 'a-e',
        type: 'textedit',
        x: 0,
        y: 0,
        w: 99,
        h: 40,
        fontSize: 12,
        lineHeight: 0,
        bg: '#ffffff',
        baseline: 10,
        indent: 0,
        text: 'a\nb',
      },
      ['a', 'b'],
    ],
    [
      'a stamp with neither image nor label is an empty badge',
      { ...base, id: 'a-s', type: 'stamp', x: 0, y: 0, w: 100, h: 40 },
      [],
    ],
    [
      'a signature shows its date beside it',
      {
        ...base,
        id: 'a-g',
        type: 'signature',
        x: 0,
        y: 0,
        w: 90,
        h: 30,
        imageData: RED_PNG,
        dateText: '2026-01-02',
      },
      ['2026-01-02'],
    ],
    [
      'a legend reads its title and each entry',
      {
        ...base,
        id: 'a-lg',
        type: 'legend',
        x: 0,
        y: 0,
        w: 120,
        h: 60,
        entries: [
          { label: 'CRANE', color: '#e5484d' },
          { label: 'STAGING', color: '#3b82f6' },
        ],
      },
      ['LEGEND:', 'CRANE', 'STAGING'],
    ],
    [
      'an empty text box tells how to fill it',
      { ...base, id: 'a-et', type: 'text', x: 0, y: 0, w: 200, h: 20, fontSize: 12, text: '' },
      ['Double-click to edit'],
    ],
  ] as [string, Annot, string[]][])('%s', (_, annot, shown) => {
    expect(texts(annot)).toEqual(shown);
  });

  it('draws a filled rect without outline, and an unfilled one without stroke as nothing visible', () => {
    const rect = {
      ...base,
      id: 'a-r',
      type: 'rect',
      x: 0,
      y: 0,
      w: 10,
      h: 10,
      strokeWidth: 0,
    } as const;
    expect(elements({ ...rect, fill: '#00ff00' })[0]!.attrs).toMatchObject({
      fill: '#00ff00',
      stroke: 'none',
    });
    expect(elements(rect)[0]!.attrs).toMatchObject({ fill: 'none', stroke: 'none' });
  });

  it('multiplies highlights over the page instead of covering it', () => {
    const [group, mark] = elements({
      ...base,
      opacity: 0.8,
      id: 'a-h',
      type: 'highlight',
      rects: [{ x: 0, y: 0, w: 10, h: 10 }],
    });
    expect(group!.style).toEqual({ mixBlendMode: 'multiply' });
    expect(group!.attrs.opacity).toBeUndefined();
    expect(mark!.attrs.fillOpacity).toBeCloseTo(0.4);
  });

  it('labels measurements and cranes from the calibration of the page', () => {
    expect(texts(measure)).toEqual(['double-click to set scale']);
    expect(texts(measure, [scaleLine, measure])).toEqual(['~ 20 ft']);
    const crane: Annot = {
      ...base,
      id: 'a-c',
      type: 'crane',
      cx: 100,
      cy: 100,
      r1: 50,
      r2: 80,
      strokeWidth: 2,
    };
    expect(tags(crane).filter((t) => t === 'circle')).toHaveLength(2);
    expect(texts(crane)).toEqual([]);
    expect(texts(crane, [scaleLine, crane])).toEqual(['~ 5 ft', '~ 8 ft']);
    expect(texts(scaleLine)).toEqual(['scale: 10 ft']);
  });

  it('draws a ledger without measures 42 high with only the total line', () => {
    const ledger: Annot = { ...base, id: 'a-m', type: 'mledger', x: 0, y: 0, w: 160, h: 300 };
    expect(elements(ledger)[1]!.attrs.height).toBe(42);
    expect(texts(ledger)).toEqual(['MEASUREMENTS (~ ESTIMATES)', 'Total', '—']);
    const long = { ...measure, label: 'North footing run along grid line' };
    expect(texts(ledger, [long])[1]).toBe('North footing run alo…');
  });

  it('sets text in the CSS list of its font key, Helvetica for a key it does not know', () => {
    const text = {
      ...base,
      id: 'a-f',
      type: 'text',
      x: 0,
      y: 0,
      w: 9,
      h: 9,
      fontSize: 12,
      text: 'x',
    } as const;
    const textNode = (annot: Annot) => elements(annot).find((n) => n.tag === 'text')!;
    expect(textNode({ ...text, fontFamily: 'times', bold: true }).attrs).toMatchObject({
      fontFamily: "'Times New Roman', Times, serif",
      fontWeight: 700,
      y: 12,
    });
    expect(textNode({ ...text, fontFamily: 'wingdings' }).attrs.fontFamily).toBe(
      'Helvetica, Arial, sans-serif',
    );
  });

  it('draws nothing for a type this version does not know', () => {
    expect(render([{ ...base, id: 'a-x', type: 'hologram' } as unknown as Annot])).toBe(
      '<svg></svg>',
    );
  });
});

describe('the screen drawing of measurements, scale lines and callouts', () => {
  const pillCentre = (annot: Annot, page: Annot[], view = VIEW) => {
    const rect = elements(annot, page, view).find((n) => n.tag === 'rect')!.attrs;
    return [
      Number(rect.x) + Number(rect.width) / 2,
      Number(rect.y) + Number(rect.height) / 2,
      Number(rect.height),
    ];
  };

  it.each([
    ['left to right', [0, 50, 200, 50]],
    ['right to left', [200, 50, 0, 50]],
  ])('puts a measure pill below and a scale pill above, drawn %s', (_, points) => {
    const [x1, y1, x2, y2] = points as [number, number, number, number];
    const m = { ...measure, points };
    const line = { ...scaleLine, x1, y1, x2, y2 };
    // 1.05 × 18 px off the line, at 2 px a point.
    const view = { ...VIEW, scale: 2 };
    expect(pillCentre(m, [m], view)).toEqual([100, 50 + 9.45, 9]);
    expect(pillCentre(line, [line], view)).toEqual([100, 50 - 9.45, 9]);
  });

  it('hides a scale line, hit area and all, while scale lines are off', () => {
    expect(drawAnnotSvg(scaleLine, svgContext([scaleLine], 1, { ...VIEW, showScale: false }))).toBe(
      null,
    );
  });

  it.each([
    [[0, 0, 100, 0], 0],
    [[0, 0, 50, 0, 50, 50, 100, 50, 100, 100], 3],
  ])('dots the inner vertices of %j: %i', (points, dots) => {
    const m = { ...measure, points };
    expect(tags(m).filter((t) => t === 'circle')).toHaveLength(dots);
  });

  it.each([
    ['circle', 30, 0, false],
    ['box', 80, 0, true],
    ['cloud', 0, 60, true],
    ['pin', 0, 10, false],
  ] as const)(
    'joins a %s callout to a pill moved %i, %i only when it stands off',
    (shape, dx, dy, joined) => {
      const callout: Annot = {
        ...base,
        id: 'a-co',
        type: 'callout',
        x: 0,
        y: 0,
        w: 60,
        h: 40,
        shape,
        label: 'A1',
        labelDx: dx,
        labelDy: dy,
        strokeWidth: 2,
      };
      expect(tags(callout).includes('line')).toBe(joined);
    },
  );

  it('shows an empty callout pill, 34 wide, only while its label is typed', () => {
    const callout: Annot = {
      ...base,
      id: 'a-ce',
      type: 'callout',
      x: 0,
      y: 0,
      w: 60,
      h: 40,
      shape: 'circle',
      label: '',
      labelDx: 0,
      labelDy: 0,
      strokeWidth: 2,
    };
    const pills = (view: ScreenView) =>
      elements(callout, [callout], view).filter((n) => n.attrs.rx === 9);
    expect(pills(VIEW)).toEqual([]);
    expect(pills({ ...VIEW, labelEditingId: 'a-ce' })[0]!.attrs.width).toBe(34);
  });

  it('shows no placeholder in a selected empty text box, and keeps runs of spaces', () => {
    const text: Annot = {
      ...base,
      id: 'a-tx',
      type: 'text',
      x: 0,
      y: 0,
      w: 200,
      h: 20,
      fontSize: 12,
      text: '',
    };
    expect(texts(text, [text], { ...VIEW, selectedId: 'a-tx' })).toEqual(['']);
    expect(texts({ ...text, text: 'A   B' })).toEqual(['A   B']);
  });
});

describe('arrowHeadPoints', () => {
  const corners = (sw: number) =>
    arrowHeadPoints(0, 0, 100, 0, sw)
      .split(' ')
      .map((pair) => pair.split(',').map(Number));

  it('puts the tip at the end and a base 0.9·L wide, L = max(8, 3.5·sw)', () => {
    expect(corners(1)).toEqual([
      [100, 0],
      [92, 3.6],
      [92, -3.6],
    ]);
    const [, b, c] = corners(4);
    expect(b![0]).toBe(86);
    expect(b![1]! - c![1]!).toBeCloseTo(0.9 * 14);
  });
});
