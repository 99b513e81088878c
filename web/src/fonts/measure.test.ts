import { describe, expect, it } from 'vitest';
import { measureTextWidth, wrapText } from './measure';

// Tests run without a drawing context: text measures 0.55 × size a character.
describe('measureTextWidth and wrapText without a drawing context', () => {
  it('measures 0.55 × size a character, counting characters rather than code units', () => {
    expect(measureTextWidth('hello', 10, 'helvetica')).toBeCloseTo(27.5);
    expect(measureTextWidth('m²·😀', 20, 'times', true, true)).toBeCloseTo(44);
  });

  it('wraps to the width at that measure', () => {
    // 5.5 pt a character at 10 pt: 30 pt holds five.
    expect(wrapText('pour slab  at six\n\nok', 30, 10, 'helvetica')).toBe(
      'pour\nslab\nat\nsix\n\nok',
    );
  });
});
