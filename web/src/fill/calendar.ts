// Calendar days as the date field stores and shows them, in local time.

export interface CalendarDay {
  year: number;
  /** 1 to 12. */
  month: number;
  day: number;
}

const two = (n: number) => String(n).padStart(2, '0');

/** YYYY-MM-DD, as the web view's date box takes it. */
export const isoDate = (d: CalendarDay) =>
  `${String(d.year).padStart(4, '0')}-${two(d.month)}-${two(d.day)}`;

/** MM/DD/YYYY, as the form value is stored. */
export const storedText = (d: CalendarDay) =>
  `${two(d.month)}/${two(d.day)}/${String(d.year).padStart(4, '0')}`;

const fromDate = (date: Date): CalendarDay => ({
  year: date.getFullYear(),
  month: date.getMonth() + 1,
  day: date.getDate(),
});

/** The day of a stored MM/DD/YYYY text; null for any other text or a day no calendar has. */
export function storedDate(text: string): CalendarDay | null {
  const match = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(text);
  if (!match) return null;
  const [month, day, year] = match.slice(1).map(Number) as [number, number, number];
  const date = new Date(year, month - 1, day);
  return date.getMonth() === month - 1 && date.getDate() === day ? { year, month, day } : null;
}

/** The day of a YYYY-MM-DD text from the date box; null when the box is cleared. */
export function isoDay(text: string): CalendarDay | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day] = match.slice(1).map(Number) as [number, number, number];
  return { year, month, day };
}

/** Days later (or earlier); a month later keeps the day, or the month's last when it has fewer. */
export function shiftDate(d: CalendarDay, by: { days?: number; months?: number }): CalendarDay {
  if (by.months) {
    const first = new Date(d.year, d.month - 1 + by.months, 1);
    const last = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate();
    return { year: first.getFullYear(), month: first.getMonth() + 1, day: Math.min(d.day, last) };
  }
  return fromDate(new Date(d.year, d.month - 1, d.day + (by.days ?? 0)));
}

/** The weeks, Sunday first, that hold the days of d's month. */
export function monthGrid(d: CalendarDay): CalendarDay[][] {
  const first = new Date(d.year, d.month - 1, 1);
  const start = new Date(d.year, d.month - 1, 1 - first.getDay());
  const weeks: CalendarDay[][] = [];
  for (let cursor = start; weeks.length === 0 || cursor.getMonth() === d.month - 1;) {
    const week: CalendarDay[] = [];
    for (let i = 0; i < 7; i++) {
      week.push(fromDate(cursor));
      cursor = new Date(cursor.getFullYear(), cursor.getMonth(), cursor.getDate() + 1);
    }
    weeks.push(week);
  }
  return weeks;
}
