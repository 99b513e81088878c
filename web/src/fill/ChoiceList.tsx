// A drop-down field: the chosen option written on the page as typed text is,
// and a list of the choices opened by a click, drawn by the page itself (the
// web view's own drop-down draws in the window's theme, dark on the paper).

import { ChevronDown } from 'lucide-react';
import { useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { keyName } from '../ui/keys';
import type { FillInputProps } from './FillInput';
import { fillFontSize } from './fillEntries';
import { FIELD_FONT, typedBoxStyle } from './fillStyle';
import { storeFieldValue, useFieldValue } from './fillValues';

const LIST_MAX_HEIGHT = 240;
const LIST_GAP = 2;

interface ListPlace {
  left: number;
  minWidth: number;
  top?: number;
  bottom?: number;
}

/** Below the field, or above it when the window has more room there. */
function placeUnder(field: DOMRect): ListPlace {
  const below = window.innerHeight - field.bottom;
  const base = { left: field.left, minWidth: field.width };
  return below >= LIST_MAX_HEIGHT || below >= field.top
    ? { ...base, top: field.bottom + LIST_GAP }
    : { ...base, bottom: window.innerHeight - field.top + LIST_GAP };
}

export function ChoiceList({ tabId, entry, scale, tint }: FillInputProps) {
  const value = useFieldValue(tabId, entry);
  const chosen = typeof value === 'string' ? value : '';
  // The blank choice first, as in any drop-down that may be left empty.
  const choices = ['', ...(entry.options ?? [])];
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [place, setPlace] = useState<ListPlace | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const listId = useId();
  const { rect } = entry;
  const fontSize = fillFontSize(entry, scale);

  const choose = (index: number) => {
    const choice = choices[index];
    if (choice !== undefined) storeFieldValue(tabId, entry.name, choice);
  };
  const show = () => {
    setActive(Math.max(0, choices.indexOf(chosen)));
    setOpen(true);
  };

  // The list follows the field while it is open, and closes when the page moves under it.
  useLayoutEffect(() => {
    if (!open) return;
    const field = button.current;
    if (field) setPlace(placeUnder(field.getBoundingClientRect()));
    const close = (event: Event) => {
      if (event.target instanceof Node && document.getElementById(listId)?.contains(event.target))
        return;
      setOpen(false);
    };
    window.addEventListener('scroll', close, true);
    window.addEventListener('resize', close);
    return () => {
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('resize', close);
    };
  }, [open, listId]);

  const onKeyDown = (event: KeyboardEvent) => {
    const key = keyName(event);
    const step = key === 'ArrowDown' ? 1 : key === 'ArrowUp' ? -1 : 0;
    const last = choices.length - 1;
    if (!open) {
      if ((step !== 0 && event.altKey) || key === 'Enter' || key === ' ' || key === 'F4') show();
      // Like the platform's drop-downs: the arrows change the choice without opening the list.
      else if (step !== 0) {
        const at = choices.indexOf(chosen);
        choose(Math.min(last, Math.max(0, (at < 0 ? 0 : at) + step)));
      } else return;
    } else if (step !== 0) setActive(Math.min(last, Math.max(0, active + step)));
    else if (key === 'Home' || key === 'End') setActive(key === 'Home' ? 0 : last);
    else if (key === 'Enter' || key === ' ') {
      choose(active);
      setOpen(false);
    } else if (key === 'Escape') setOpen(false);
    else if (key === 'Tab') {
      setOpen(false);
      return;
    } else return;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        role="combobox"
        aria-label={entry.label || entry.name}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open ? `${listId}-${active}` : undefined}
        value={chosen}
        disabled={entry.readOnly}
        className={`flex items-center border-0 text-left focus:outline focus:outline-1 focus:outline-accent ${
          entry.readOnly ? 'pointer-events-none' : 'pointer-events-auto'
        }`}
        style={typedBoxStyle(rect, scale, tint, fontSize)}
        onClick={() => (open ? setOpen(false) : show())}
        onKeyDown={onKeyDown}
        onBlur={() => setOpen(false)}
      >
        <span className="min-w-0 flex-1 truncate whitespace-pre">{chosen}</span>
        {!entry.readOnly && (
          <ChevronDown
            aria-hidden="true"
            className="shrink-0 opacity-60"
            size={Math.max(8, Math.min(16, rect.h * scale * 0.6))}
          />
        )}
      </button>
      {open &&
        place &&
        createPortal(
          <ul
            id={listId}
            role="listbox"
            aria-label={entry.label || entry.name}
            className="fixed z-50 max-w-[min(24rem,90vw)] overflow-y-auto rounded-md border border-edge bg-surface-2 py-1 text-ink shadow-lg"
            style={{
              ...place,
              maxHeight: LIST_MAX_HEIGHT,
              fontSize: Math.max(12, Math.min(fontSize, 16)),
              fontFamily: FIELD_FONT,
            }}
            // The field keeps the focus, and with it the keys, while a choice is clicked.
            onPointerDown={(event) => event.preventDefault()}
          >
            {choices.map((choice, index) => (
              <li
                key={`${index}-${choice}`}
                id={`${listId}-${index}`}
                role="option"
                aria-selected={choice === chosen}
                className={`min-h-[1.6em] cursor-default truncate px-2 py-0.5 whitespace-pre ${
                  index === active ? 'bg-accent/15' : ''
                } ${choice === chosen ? 'font-semibold' : ''}`}
                onPointerEnter={() => setActive(index)}
                onClick={() => {
                  choose(index);
                  setOpen(false);
                }}
              >
                {choice}
              </li>
            ))}
          </ul>,
          document.body,
        )}
    </>
  );
}
