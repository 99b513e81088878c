import { describe, expect, it } from 'vitest';
import { isoDay, monthGrid, shiftDate, storedDate, storedText } from './calendar';

describe('calendar days', () => {
  it('reads only real MM/DD/YYYY days', () => {
    expect(storedDate('02/29/2024')).toEqual({ year: 2024, month: 2, day: 29 });
    expect(storedDate('02/29/2023')).toBeNull();
    expect(storedDate('2/9/2024')).toBeNull();
    expect(storedText(isoDay('2026-12-05')!)).toBe('12/05/2026');
  });

  it.each([
    [{ days: 1 }, { year: 2027, month: 1, day: 1 }],
    [{ days: -7 }, { year: 2026, month: 12, day: 24 }],
    [{ months: 2 }, { year: 2027, month: 2, day: 28 }],
    [{ months: -12 }, { year: 2025, month: 12, day: 31 }],
  ])('moves 12/31/2026 by %j', (by, day) =>
    expect(shiftDate({ year: 2026, month: 12, day: 31 }, by)).toEqual(day),
  );

  it('lays a month out in whole weeks from Sunday', () => {
    const weeks = monthGrid({ year: 2026, month: 2, day: 10 });
    expect(weeks).toHaveLength(4);
    expect(weeks[0]![0]).toEqual({ year: 2026, month: 2, day: 1 });
    const march = monthGrid({ year: 2026, month: 3, day: 1 });
    expect(march[0]![0]).toEqual({ year: 2026, month: 3, day: 1 });
    expect(march.at(-1)!.at(-1)).toEqual({ year: 2026, month: 4, day: 4 });
  });
});
