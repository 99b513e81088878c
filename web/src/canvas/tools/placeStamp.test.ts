import { describe, expect, it } from 'vitest';
import type { PlacingStamp } from '../../stores/libraries';
import { placedStamp } from './placeStamp';

const at = { x: 300, y: 400 };

describe('placedStamp', () => {
  it.each<[string, PlacingStamp, number, object]>([
    [
      'a short badge keeps the least width',
      { kind: 'badge', label: 'PAID', color: '#46a758' },
      1,
      { type: 'stamp', w: 80, h: 40, label: 'PAID', color: '#46a758' },
    ],
    [
      'a long badge grows with its label, sized by the page factor',
      { kind: 'badge', label: 'CONFIDENTIAL', color: '#e5484d' },
      2,
      { type: 'stamp', w: (12 * 20 * 0.62 + 28) * 2, h: 80 },
    ],
    [
      'an image stamp is 0.75 pt a pixel up to 200 pt wide',
      { kind: 'image', dataUrl: 'data:image/png;base64,x', width: 400, height: 100 },
      1,
      { type: 'stamp', w: 200, h: 50, color: '#111827', imageData: 'data:image/png;base64,x' },
    ],
    [
      'a signature is at most 180 pt wide and keeps its shape',
      {
        kind: 'signature',
        dataUrl: 'data:image/png;base64,s',
        width: 960,
        height: 320,
        withDate: false,
      },
      1,
      { type: 'signature', w: 180, h: 60 },
    ],
  ])('%s', (_, placing, unit, expected) => {
    const annot = placedStamp(placing, 3, at, unit) as unknown as Record<string, number>;
    expect(annot).toMatchObject({ page: 3, opacity: 1, ...expected });
    // Centred on the press.
    expect(annot.x! + annot.w! / 2).toBeCloseTo(at.x);
    expect(annot.y! + annot.h! / 2).toBeCloseTo(at.y);
  });

  it('writes the date beside a signature only when asked', () => {
    const base = { kind: 'signature', dataUrl: 'd', width: 10, height: 10 } as const;
    expect(placedStamp({ ...base, withDate: true }, 1, at, 1)).toHaveProperty(
      'dateText',
      new Date().toLocaleDateString(),
    );
    expect(placedStamp({ ...base, withDate: false }, 1, at, 1)).not.toHaveProperty('dateText');
  });
});
