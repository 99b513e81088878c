// A date field: the web view's date box for typing, and a month calendar of
// our own to pick from, since the web view has none. Stored as MM/DD/YYYY.

import { CalendarDays } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { keyName } from '../ui/keys';
import {
  isoDate,
  isoDay,
  monthGrid,
  shiftDate,
  storedDate,
  storedText,
  type CalendarDay,
} from './calendar';
import type { FillInputProps } from './FillInput';
import { fillFontSize } from './fillEntries';
import { boxStyle, INK } from './fillStyle';
import { storeFieldValue, useFieldValue } from './fillValues';

const WEEKDAYS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'];

/** Arrow keys move a day or a week, Page Up and Page Down a month. */
const MOVES: Readonly<Record<string, (day: CalendarDay) => CalendarDay>> = {
  ArrowLeft: (d) => shiftDate(d, { days: -1 }),
  ArrowRight: (d) => shiftDate(d, { days: 1 }),
  ArrowUp: (d) => shiftDate(d, { days: -7 }),
  ArrowDown: (d) => shiftDate(d, { days: 7 }),
  PageUp: (d) => shiftDate(d, { months: -1 }),
  PageDown: (d) => shiftDate(d, { months: 1 }),
};

function Calendar({
  start,
  onPick,
  onClose,
}: {
  start: CalendarDay;
  onPick: (day: CalendarDay) => void;
  onClose: () => void;
}) {
  const [focus, setFocus] = useState(start);
  const grid = useRef<HTMLDivElement>(null);
  useEffect(() => grid.current?.focus(), []);
  const weeks = monthGrid(focus);
  const onKeyDown = (event: KeyboardEvent) => {
    const key = keyName(event);
    const move = MOVES[key];
    if (move) setFocus(move(focus));
    else if (key === 'Enter' || key === ' ') onPick(focus);
    else if (key === 'Escape') onClose();
    else return;
    event.preventDefault();
    event.stopPropagation();
  };
  const title = new Date(focus.year, focus.month - 1, 1).toLocaleDateString(undefined, {
    month: 'long',
    year: 'numeric',
  });
  return (
    <div
      role="dialog"
      aria-label="Pick a date"
      className="pointer-events-auto absolute top-full left-0 z-10 mt-1 rounded-md border border-line bg-surface-1 p-2 text-xs text-ink shadow-lg"
      onKeyDown={onKeyDown}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget)) onClose();
      }}
    >
      <div className="mb-1 flex items-center justify-between gap-2">
        <button
          type="button"
          aria-label="Previous month"
          className="px-1"
          onClick={() => setFocus(shiftDate(focus, { months: -1 }))}
        >
          ‹
        </button>
        <span className="font-medium">{title}</span>
        <button
          type="button"
          aria-label="Next month"
          className="px-1"
          onClick={() => setFocus(shiftDate(focus, { months: 1 }))}
        >
          ›
        </button>
      </div>
      <div
        ref={grid}
        role="grid"
        tabIndex={0}
        aria-activedescendant={`day-${isoDate(focus)}`}
        className="outline-none"
      >
        <div role="row" className="grid grid-cols-7 text-center text-ink-muted">
          {WEEKDAYS.map((day) => (
            <span key={day} role="columnheader">
              {day}
            </span>
          ))}
        </div>
        {weeks.map((week) => (
          <div role="row" key={isoDate(week[0]!)} className="grid grid-cols-7">
            {week.map((day) => {
              const focused = isoDate(day) === isoDate(focus);
              return (
                <button
                  key={isoDate(day)}
                  id={`day-${isoDate(day)}`}
                  type="button"
                  role="gridcell"
                  tabIndex={-1}
                  aria-selected={focused}
                  className={`size-6 rounded ${day.month === focus.month ? '' : 'text-ink-muted'} ${
                    focused ? 'bg-accent text-white' : 'hover:bg-surface-3'
                  }`}
                  onClick={() => onPick(day)}
                >
                  {day.day}
                </button>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}

export function DateField({ tabId, entry, scale, tint }: FillInputProps) {
  const value = useFieldValue(tabId, entry);
  const [picking, setPicking] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const stored = typeof value === 'string' ? storedDate(value) : null;
  const { rect } = entry;
  const fontSize = fillFontSize(entry, scale);
  const store = (text: string) => storeFieldValue(tabId, entry.name, text);
  const today = new Date();
  return (
    <div style={boxStyle(rect, scale)} className={entry.readOnly ? 'pointer-events-none' : ''}>
      <input
        ref={input}
        type="date"
        aria-label={entry.label || entry.name}
        readOnly={entry.readOnly}
        value={stored ? isoDate(stored) : ''}
        className="pointer-events-auto size-full border-0 focus:outline focus:outline-1 focus:outline-accent"
        style={{ ...tint, color: INK, fontSize, padding: `0 ${16 * scale}px 0 ${2 * scale}px` }}
        onChange={(event) => {
          const day = isoDay(event.target.value);
          store(day ? storedText(day) : '');
        }}
        onKeyDown={(event) => {
          if (keyName(event) === 'ArrowDown' && event.altKey) {
            event.preventDefault();
            setPicking(true);
          }
        }}
      />
      {!entry.readOnly && (
        <button
          type="button"
          aria-label="Pick a date"
          title="Pick a date (Alt+Down)"
          className="pointer-events-auto absolute top-0 right-0 grid h-full place-items-center px-0.5 text-ink-muted hover:text-ink"
          onClick={() => setPicking((open) => !open)}
        >
          <CalendarDays size={Math.max(10, Math.min(16, rect.h * scale * 0.6))} />
        </button>
      )}
      {picking && (
        <Calendar
          start={
            stored ?? {
              year: today.getFullYear(),
              month: today.getMonth() + 1,
              day: today.getDate(),
            }
          }
          onPick={(day) => {
            store(storedText(day));
            setPicking(false);
            input.current?.focus();
          }}
          onClose={() => {
            setPicking(false);
            input.current?.focus();
          }}
        />
      )}
    </div>
  );
}
