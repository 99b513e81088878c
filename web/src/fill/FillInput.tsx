// One input of the form-fill layer, by the kind of its field. Every change is
// stored at once under the field's name, so fields that share a name show it
// together; leaving a text box checks and tidies its text.

import type { CSSProperties } from 'react';
import { useDocStore } from '../stores/docStore';
import { DateField } from './DateField';
import { ChoiceList } from './ChoiceList';
import { boxStyle, INK, typedBoxStyle } from './fillStyle';
import { fillFontSize, type FillEntry } from './fillEntries';
import { storeFieldValue, useFieldValue } from './fillValues';
import { applyInputMask, formatCurrency, looksLikeEmail } from './inputMasks';
import { passesPattern } from './patternCheck';

const REQUIRED_NUDGE_MS = 6000;

export interface FillInputProps {
  tabId: string;
  entry: FillEntry;
  scale: number;
  formsMode: boolean;
  invalid: boolean;
  tint: CSSProperties;
  onValidity: (name: string, invalid: boolean) => void;
  onSign: () => void;
}

/** The tooltip of a text box marked by its check or by the required nudge; null when unmarked. */
function markOf(entry: FillEntry, invalid: boolean, text: string, nudgedAt: number): string | null {
  if (invalid) {
    return entry.format === 'email'
      ? "Doesn't look like an email address"
      : "Doesn't match the required format";
  }
  const nudging = Date.now() - nudgedAt < REQUIRED_NUDGE_MS;
  return nudging && entry.required && text.trim() === '' ? 'Required' : null;
}

/** Checks and tidies a text box's text as it is left. */
async function leave(
  tabId: string,
  entry: FillEntry,
  text: string,
  onValidity: FillInputProps['onValidity'],
) {
  if (entry.format === 'email') {
    onValidity(entry.name, text !== '' && !looksLikeEmail(text));
  } else if (entry.format === 'regex' && entry.regex) {
    onValidity(entry.name, !(await passesPattern(entry.regex, text)));
  } else if (entry.format === 'currency' && text !== '') {
    const amount = formatCurrency(text);
    if (amount !== null) storeFieldValue(tabId, entry.name, amount);
  }
}

function TextBox({ tabId, entry, scale, invalid, tint, onValidity }: FillInputProps) {
  const value = useFieldValue(tabId, entry);
  const nudgedAt = useDocStore((state) => state.docs[tabId]?.requiredNudge ?? 0);
  const text = typeof value === 'string' ? value : '';
  const mark = markOf(entry, invalid, text, nudgedAt);
  const { rect } = entry;
  const fontSize = fillFontSize(entry, scale);
  const props = {
    value: text,
    readOnly: entry.readOnly,
    title: mark ?? undefined,
    'aria-label': entry.label || entry.name,
    'aria-invalid': mark !== null,
    spellCheck: false,
    inputMode:
      entry.format === 'number' || entry.format === 'currency'
        ? ('decimal' as const)
        : entry.format === 'phone'
          ? ('tel' as const)
          : ('text' as const),
    className: `border-0 focus:outline focus:outline-1 focus:outline-accent ${
      mark ? 'outline outline-1 outline-red-500' : ''
    } ${entry.readOnly ? 'pointer-events-none' : 'pointer-events-auto'}`,
    style: typedBoxStyle(rect, scale, tint, fontSize),
    onChange: (event: { target: { value: string } }) =>
      storeFieldValue(tabId, entry.name, applyInputMask(entry.format, event.target.value)),
    onBlur: (event: { target: { value: string } }) =>
      void leave(tabId, entry, event.target.value, onValidity),
  };
  return entry.multiline ? (
    <textarea {...props} style={{ ...props.style, lineHeight: 1.25, resize: 'none' }} />
  ) : (
    <input type="text" {...props} />
  );
}

function CheckButton({ tabId, entry, scale, tint }: FillInputProps) {
  const value = useFieldValue(tabId, entry);
  const radio = entry.kind === 'radio';
  const onValue = entry.exportValue || 'On';
  const on = radio ? value === onValue : value === true;
  const { rect } = entry;
  const side = Math.min(rect.w, rect.h) * scale * 0.9;
  return (
    <button
      type="button"
      role={radio ? 'radio' : 'checkbox'}
      aria-checked={on}
      aria-label={entry.label || entry.name}
      title={entry.name}
      disabled={entry.readOnly}
      className={`grid place-items-center border-0 p-0 ${
        radio ? 'rounded-full' : ''
      } ${entry.readOnly ? 'pointer-events-none' : 'pointer-events-auto'}`}
      style={{ ...boxStyle(rect, scale), ...tint }}
      onClick={() => storeFieldValue(tabId, entry.name, radio ? onValue : !on)}
    >
      {on &&
        (radio ? (
          <span
            className="rounded-full"
            style={{ width: rect.w * scale * 0.45, height: rect.h * scale * 0.45, background: INK }}
          />
        ) : (
          <svg width={side} height={side} viewBox="0 0 24 24" aria-hidden="true">
            <path d="M4 12.5l5 5L20 6.5" fill="none" stroke={INK} strokeWidth={3} />
          </svg>
        ))}
    </button>
  );
}

function RadioColumn({ tabId, entry, scale, tint }: FillInputProps) {
  const value = useFieldValue(tabId, entry);
  const options = entry.radioOptions ?? [];
  const { rect } = entry;
  const row = (rect.h * scale) / options.length;
  return (
    <div
      role="radiogroup"
      aria-label={entry.label || entry.name}
      className="pointer-events-auto flex flex-col"
      style={{ ...boxStyle(rect, scale), ...tint }}
    >
      {options.map((option) => {
        const chosen = value === option;
        return (
          <button
            key={option}
            type="button"
            role="radio"
            aria-checked={chosen}
            className="flex items-center gap-1 border-0 bg-transparent p-0 text-left hover:bg-accent/12"
            style={{ height: row, fontSize: Math.min(row * 0.55, 12 * scale), color: INK }}
            onClick={() => storeFieldValue(tabId, entry.name, option)}
          >
            <span
              className="grid shrink-0 place-items-center rounded-full"
              style={{ width: row * 0.5, height: row * 0.5, boxShadow: `inset 0 0 0 1px ${INK}` }}
            >
              {chosen && (
                <span
                  className="rounded-full"
                  style={{ width: row * 0.25, height: row * 0.25, background: INK }}
                />
              )}
            </span>
            {option}
          </button>
        );
      })}
    </div>
  );
}

function SignButton({ entry, scale, tint, formsMode, onSign }: FillInputProps) {
  const { rect } = entry;
  return (
    <button
      type="button"
      title={`Sign: ${entry.name}`}
      data-sign-field={entry.name}
      className="pointer-events-auto grid place-items-center border-0 p-0"
      style={{
        ...boxStyle(rect, scale),
        ...tint,
        color: '#f59e0b',
        fontStyle: 'italic',
        fontFamily: "Georgia, 'Times New Roman', serif",
        fontSize: Math.min(13 * scale, rect.h * scale * 0.4),
      }}
      onClick={onSign}
    >
      {!formsMode && (entry.kind === 'initials' ? 'Initials' : '✕ Sign here')}
    </button>
  );
}

export function FillInput(props: FillInputProps) {
  const { entry } = props;
  switch (entry.kind) {
    case 'text':
    case 'number':
    case 'phone':
      return <TextBox {...props} />;
    case 'date':
      return <DateField {...props} />;
    case 'signature':
    case 'initials':
      return <SignButton {...props} />;
    case 'checkbox':
      return <CheckButton {...props} />;
    case 'radio':
      return entry.radioOptions && entry.radioOptions.length > 0 ? (
        <RadioColumn {...props} />
      ) : (
        <CheckButton {...props} />
      );
    default:
      return <ChoiceList {...props} />;
  }
}
