import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { ANNOT_TYPES, arrowHeadPoints, drawAnnotSvg, type Annot, type SvgNode } from '../markup';
import { everyMarkup, RED_PNG } from '../testing/markupFixtures';
import { MarkupRenderer, svgContext } from './MarkupRenderer';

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

/** The drawing of one markup among the page's markups, as a flat list of its elements. */
function elements(annot: Annot, pageAnnots: Annot[] = [annot]): SvgNode[] {
  const node = drawAnnotSvg(annot, svgContext(pageAnnots, 1));
  const walk = (n: SvgNode): SvgNode[] => [
    n,
    ...n.children.flatMap((c) => (typeof c === 'string' ? [] : walk(c))),
  ];
  return node ? walk(node) : [];
}
const tags = (annot: Annot, page?: Annot[]) => elements(annot, page).map((n) => n.tag);
const texts = (annot: Annot, page?: Annot[]) =>
  elements(annot, page).flatMap((n) => n.children.filter((c) => typeof c === 'string'));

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
    expect(markup).toMatch(/^<svg><rect[^>]*rx="3"[^>]*><\/rect><rect[^>]*fill="#00ff00"/);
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
      'a signature does not show its date',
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
      [],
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
    expect(texts(measure)).toEqual(['not calibrated']);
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
    expect(texts(ledger)).toEqual(['Total', '—']);
    const long = { ...measure, label: 'North footing run along grid line' };
    expect(texts(ledger, [long])[0]).toBe('North footing run alo…');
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
    expect(elements({ ...text, fontFamily: 'times', bold: true })[0]!.attrs).toMatchObject({
      fontFamily: "'Times New Roman', Times, serif",
      fontWeight: 700,
      y: 12,
    });
    expect(elements({ ...text, fontFamily: 'wingdings' })[0]!.attrs.fontFamily).toBe(
      'Helvetica, Arial, sans-serif',
    );
  });

  it('draws nothing for a type this version does not know', () => {
    expect(render([{ ...base, id: 'a-x', type: 'hologram' } as unknown as Annot])).toBe(
      '<svg></svg>',
    );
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
