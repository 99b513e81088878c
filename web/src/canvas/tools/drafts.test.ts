import { describe, expect, it } from 'vitest';
import type { Annot, NewStyle } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { finishDraft, moveDraft } from './drafts';
import { addCorner, finishCorners } from './larrow';
import { measurePoints, snapAngle15, snapMeasurePoint } from './measure';
import { startDraft } from './table';

const STYLE: NewStyle = useAnnotStore.getState();

const P = { x: 100, y: 100 };

/** A press at P, moves to the points given, and the release. */
function gesture(
  tool: Parameters<typeof startDraft>[0],
  moves: [number, number][],
  options: {
    shift?: boolean;
    s?: number;
    style?: Partial<NewStyle>;
  } = {},
) {
  const s = options.s ?? 1;
  let draft = startDraft(tool, 1, P, { ...STYLE, ...options.style }, s)!;
  for (const [x, y] of moves) {
    const q = { x, y };
    draft = moveDraft(draft, { q, raw: q, shift: options.shift ?? false, cornerMode: false });
  }
  return finishDraft(draft, s);
}

const added = (release: ReturnType<typeof finishDraft>): Annot => {
  if (release.kind !== 'add') throw new Error(`expected a markup, got ${release.kind}`);
  return release.annot;
};

describe('drawing gestures', () => {
  it.each([
    ['rect', [[140, 102]]],
    ['ellipse', [[100, 100]]],
    ['cloud', [[101, 160]]],
    ['callout', [[100, 100]]],
    ['line', [[101, 101]]],
    ['ink', []],
  ] as const)('a too-small %s adds nothing', (tool, moves) => {
    expect(gesture(tool, moves as unknown as [number, number][]).kind).toBe('drop');
  });

  it('spans boxes from the anchor either way and squares them with Shift', () => {
    expect(added(gesture('rect', [[60, 130]]))).toMatchObject({ x: 60, y: 100, w: 40, h: 30 });
    expect(added(gesture('ellipse', [[60, 130]], { shift: true }))).toMatchObject({
      x: 60,
      y: 100,
      w: 40,
      h: 40,
    });
  });

  it('takes the fill style at the press', () => {
    const fill = added(gesture('rect', [[150, 150]], { style: { shapeStyle: 'fill' } }));
    expect(fill).toMatchObject({ strokeWidth: 0, fill: STYLE.color, fillOpacity: 1 });
    const both = added(gesture('rect', [[150, 150]], { style: { shapeStyle: 'both' }, s: 2 }));
    expect(both).toMatchObject({ strokeWidth: 4, fill: STYLE.color, fillOpacity: 0.25 });
    expect(added(gesture('rect', [[150, 150]]))).not.toHaveProperty('fill');
  });

  it('turns a line to 45° steps with Shift, keeping its length', () => {
    const line = added(gesture('line', [[200, 110]], { shift: true }));
    expect(line).toMatchObject({ type: 'line', x1: 100, y1: 100, y2: 100 });
    if (line.type === 'line') expect(line.x2).toBeCloseTo(100 + Math.hypot(100, 10));
  });

  it('gives click defaults to text boxes and cranes, at the page factor', () => {
    const release = gesture('text', [], { s: 2 });
    expect(release).toMatchObject({ kind: 'add', showBox: false, then: 'textEditor' });
    expect(added(release)).toMatchObject({ w: 360, h: 72, y: 100 - (1.25 * 28) / 2, fontSize: 28 });
    const dragged = gesture('text', [[300, 200]]);
    expect(dragged).toMatchObject({ showBox: true, annot: { w: 200, h: 100 } });
    const crane = gesture('crane', [[105, 100]]);
    expect(crane).toMatchObject({ then: 'endPreset', annot: { r1: 70, r2: 98, label: 'CRANE' } });
  });

  it('keeps a pin where it was pressed and asks for its label', () => {
    const release = gesture('pinlabel', [[300, 300]]);
    expect(release).toMatchObject({ kind: 'add', then: 'labelEditor' });
    expect(added(release)).toMatchObject({ x: 95, y: 95, w: 10, h: 10, labelDx: 46, labelDy: -34 });
  });

  it('a site preset colours and labels what is drawn with it', () => {
    const preset = { label: 'STAGING', color: '#46a758', dashed: true, head: false };
    const release = gesture(
      'larrow',
      [
        [150, 120],
        [200, 180],
      ],
      { style: { presetDraft: preset } },
    );
    expect(release).toMatchObject({ kind: 'add', then: null });
    expect(added(release)).toMatchObject({
      color: '#46a758',
      label: 'STAGING',
      dashed: true,
      head: false,
    });
  });

  it('a leader is never too small and its box follows the pointer', () => {
    expect(added(gesture('leader', []))).toMatchObject({ tipX: 100, x: 100, w: 170, h: 44 });
    expect(added(gesture('leader', [[300, 40]]))).toMatchObject({
      tipX: 100,
      tipY: 100,
      x: 300,
      y: 40,
    });
  });

  it('makes a free-hand labelled arrow pass its bends, and a straight one with Shift', () => {
    const curved = added(
      gesture('larrow', [
        [150, 100],
        [200, 100],
        [200, 150],
        [200, 200],
      ]),
    );
    expect(curved.type === 'larrow' && curved.via?.length).toBeGreaterThan(0);
    const straight = added(
      gesture(
        'larrow',
        [
          [150, 120],
          [200, 205],
        ],
        { shift: true },
      ),
    );
    expect(straight).not.toHaveProperty('via');
    if (straight.type === 'larrow') expect(straight.x2 - 100).toBeCloseTo(straight.y2 - 100);
  });
});

describe('corner mode of the labelled arrow', () => {
  const enter = () => {
    const release = finishDraft(startDraft('larrow', 1, P, STYLE, 1)!, 1);
    if (release.kind !== 'corners') throw new Error('no corner mode');
    return release.draft;
  };
  const to = (draft: ReturnType<typeof enter>, x: number, y: number) =>
    moveDraft(draft, { q: { x, y }, raw: { x, y }, shift: false, cornerMode: true });

  it('starts from a click, and Enter at once adds nothing', () => {
    const draft = enter();
    expect(draft.annot).toMatchObject({ sharp: true });
    expect(finishCorners(draft)).toBeNull();
  });

  it('two corners and a double-click on a third give a sharp arrow through two corners', () => {
    let draft = addCorner(to(enter(), 200, 100));
    draft = addCorner(to(draft, 200, 200));
    draft = addCorner(addCorner(to(draft, 300, 200)));
    expect(finishCorners(draft)).toMatchObject({
      sharp: true,
      via: [200, 100, 200, 200],
      x2: 300,
      y2: 200,
    });
  });
});

describe('measuring', () => {
  it.each([
    ['two clicks 3 pt apart', [0, 0, 3, 0], null],
    ['a trailing twin dropped', [0, 0, 50, 0, 51, 1], [0, 0, 50, 0]],
    ['a corner kept', [0, 0, 50, 0, 50, 40], [0, 0, 50, 0, 50, 40]],
  ])('%s', (_, points, kept) => {
    expect(measurePoints(points)).toEqual(kept);
  });

  it('snaps to the vertices of measures and scale lines within reach, not the one drawn', () => {
    const annots: Annot[] = [
      {
        id: 'm',
        page: 1,
        color: '#000000',
        opacity: 1,
        type: 'measure',
        points: [10, 10, 90, 10],
        strokeWidth: 2,
      },
      {
        id: 's',
        page: 1,
        color: '#000000',
        opacity: 1,
        type: 'scale',
        x1: 0,
        y1: 50,
        x2: 40,
        y2: 50,
        realLength: 9,
        unit: 'ft',
      },
    ];
    expect(snapMeasurePoint({ x: 38, y: 53 }, annots, 5)).toEqual({
      point: { x: 40, y: 50 },
      snapped: true,
    });
    expect(snapMeasurePoint({ x: 12, y: 10 }, annots, 5, 'm').snapped).toBe(false);
    expect(snapMeasurePoint({ x: 60, y: 30 }, annots, 5)).toEqual({
      point: { x: 60, y: 30 },
      snapped: false,
    });
  });

  it('turns the moving end to 15° steps, keeping its distance', () => {
    const m = snapAngle15({ x: 0, y: 0 }, { x: 100, y: 20 });
    expect(Math.atan2(m.y, m.x)).toBeCloseTo(Math.PI / 12);
    expect(Math.hypot(m.x, m.y)).toBeCloseTo(Math.hypot(100, 20));
  });
});
