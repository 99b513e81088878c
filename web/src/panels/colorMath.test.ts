import { describe, expect, it } from 'vitest';
import { hexToHsv, hsvToHex, rgbToHexClamped } from './colorMath';

describe('colour conversions', () => {
  it.each([
    ['#ff0000', [0, 1, 1]],
    ['808080', [0, 0, 128 / 255]],
    ['', [0, 0, 0]],
    ['#12345', [0, 0, 0]],
  ] as const)('hexToHsv(%j)', (text, hsv) => {
    const [h, s, v] = hexToHsv(text);
    expect([h, s]).toEqual([hsv[0], hsv[1]]);
    expect(v).toBeCloseTo(hsv[2]);
  });

  it.each([
    [0, 1, 1, '#ff0000'],
    [120, 1, 1, '#00ff00'],
    [240, 1, 0.5, '#000080'],
    [359.64, 1, 1, '#ff0002'],
  ])('hsvToHex(%d, %d, %d) is %s', (h, s, v, hex) => {
    expect(hsvToHex(h, s, v)).toBe(hex);
  });

  it('clamps and rounds channels', () => {
    expect(rgbToHexClamped(300, -5, 15.5)).toBe('#ff0010');
  });
});
