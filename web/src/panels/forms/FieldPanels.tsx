// The blocks of the forms panel that act on selected fields: alignment of
// two or more and the properties of one.

import {
  AlignCenterHorizontal,
  AlignCenterVertical,
  AlignEndHorizontal,
  AlignEndVertical,
  AlignHorizontalSpaceBetween,
  AlignStartHorizontal,
  AlignStartVertical,
  AlignVerticalSpaceBetween,
  StretchHorizontal,
  StretchVertical,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import { FIELD_LABEL_INPUT_ATTR } from '../../canvas/forms/FormBuilderOverlay';
import { FONT_CSS, fontKeyOf } from '../../fonts/fontTable';
import { fieldNameOf, slugify, type FieldFormat, type FormFieldAnnot } from '../../markup';
import { alignFields, editFieldProperty, type AlignOp } from './fieldEdits';
import { FIELD_FORMATS } from './formCatalogue';
import { FontChoices } from '../FontChoices';

const LABEL_SIZES = [7, 8, 9, 10, 11, 12, 14, 16];
const TEXT_SIZES = [8, 9, 10, 11, 12, 14, 16, 18];
const FLASH_MS = 900;

export function Caption({ children }: { children: ReactNode }) {
  return (
    <div className="mb-1.5 text-[10px] font-semibold uppercase tracking-wider text-ink-faint">
      {children}
    </div>
  );
}

const ALIGN_ROWS: { op: AlignOp; title: string; icon: LucideIcon }[][] = [
  [
    { op: 'left', title: 'Align left', icon: AlignStartVertical },
    { op: 'hcenter', title: 'Align horizontal centers', icon: AlignCenterVertical },
    { op: 'right', title: 'Align right', icon: AlignEndVertical },
    { op: 'top', title: 'Align top', icon: AlignStartHorizontal },
    { op: 'vcenter', title: 'Align vertical centers', icon: AlignCenterHorizontal },
    { op: 'bottom', title: 'Align bottom', icon: AlignEndHorizontal },
  ],
  [
    {
      op: 'hdistribute',
      title: 'Distribute horizontal spacing',
      icon: AlignHorizontalSpaceBetween,
    },
    { op: 'vdistribute', title: 'Distribute vertical spacing', icon: AlignVerticalSpaceBetween },
    { op: 'width', title: 'Match width (first selected)', icon: StretchHorizontal },
    { op: 'height', title: 'Match height (first selected)', icon: StretchVertical },
  ],
];

export function FieldAlignPanel({ tabId, fields }: { tabId: string; fields: FormFieldAnnot[] }) {
  return (
    <section className="field-align-panel rounded-md border border-edge p-2">
      <Caption>Align {fields.length} fields</Caption>
      <div className="flex flex-col gap-1">
        {ALIGN_ROWS.map((row, i) => (
          <div key={i} className="flex gap-1">
            {row.map(({ op, title, icon: Icon }) => (
              <button
                key={op}
                type="button"
                title={title}
                disabled={(op === 'hdistribute' || op === 'vdistribute') && fields.length < 3}
                className="grid h-7 flex-1 place-items-center rounded-md text-ink-muted hover:bg-surface-3 hover:text-ink disabled:opacity-40"
                onClick={() => alignFields(tabId, fields, op)}
              >
                <Icon size={14} />
              </button>
            ))}
          </div>
        ))}
      </div>
    </section>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-0.5 text-[10px] text-ink-muted">
      {label}
      {children}
    </label>
  );
}

const INPUT = 'rounded-md border border-edge bg-surface-2 px-1.5 py-1 text-[11px] text-ink';

export function FieldPropertiesPanel({ tabId, field }: { tabId: string; field: FormFieldAnnot }) {
  const box = useRef<HTMLElement>(null);
  // A newly shown field scrolls into view and flashes the block's border.
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    element.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
    element.classList.add('border-accent');
    const timer = setTimeout(() => element.classList.remove('border-accent'), FLASH_MS);
    return () => {
      clearTimeout(timer);
      element.classList.remove('border-accent');
    };
  }, [field.id]);

  const edit = (key: string, patch: Partial<FormFieldAnnot>) =>
    editFieldProperty(tabId, field.id, key, patch);
  const textKind = field.kind === 'text' || field.kind === 'textarea';
  const choiceKind = field.kind === 'dropdown' || field.kind === 'radio';
  const labelShown = field.showLabel !== false;
  const fontKey = fontKeyOf(field.labelFont ?? 'helvetica') ?? 'helvetica';

  return (
    <section
      ref={box}
      className="field-properties flex flex-col gap-2 rounded-md border border-edge p-2 transition-colors"
    >
      <Caption>Properties — {field.kind}</Caption>
      <Row label="Label">
        <input
          {...{ [FIELD_LABEL_INPUT_ATTR]: '' }}
          className={INPUT}
          placeholder="What is this field for?"
          spellCheck={false}
          value={field.label ?? ''}
          onChange={(event) => {
            const label = event.target.value;
            edit('label', {
              label,
              ...(field.nameCustom ? {} : { name: slugify(label) || field.name }),
            });
          }}
        />
      </Row>
      <Row label="Name">
        <input
          data-field-name-input=""
          className={`${INPUT} font-mono`}
          spellCheck={false}
          value={fieldNameOf(field)}
          onChange={(event) =>
            edit('name', { name: event.target.value.replaceAll('.', '_'), nameCustom: true })
          }
        />
      </Row>
      {textKind ? (
        <Row label="Format">
          <select
            className={INPUT}
            value={field.format ?? ''}
            onChange={(event) =>
              edit('format', {
                format: (event.target.value || undefined) as FieldFormat | undefined,
              })
            }
          >
            {FIELD_FORMATS.map(({ value, label }) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </Row>
      ) : null}
      {textKind && field.format === 'regex' ? (
        <Row label="Regex">
          <input
            className={`${INPUT} font-mono`}
            placeholder="^[A-Z]{2}-\d{4}$"
            spellCheck={false}
            value={field.regex ?? ''}
            onChange={(event) => edit('regex', { regex: event.target.value })}
          />
        </Row>
      ) : null}
      {choiceKind ? (
        <Row label="Options — one per line">
          <textarea
            className={INPUT}
            rows={3}
            spellCheck={false}
            value={(field.options ?? []).join('\n')}
            onChange={(event) => edit('options', { options: event.target.value.split('\n') })}
          />
        </Row>
      ) : null}
      <label className="flex items-center gap-1.5 text-[11px]">
        <input
          type="checkbox"
          checked={Boolean(field.required)}
          onChange={(event) => edit('required', { required: event.target.checked })}
        />
        Required
      </label>
      <label className="flex items-center gap-1.5 text-[11px]">
        <input
          type="checkbox"
          checked={labelShown}
          onChange={(event) => edit('showLabel', { showLabel: event.target.checked })}
        />
        Print label above the box
      </label>
      {labelShown ? (
        <Row label="Style">
          <div className="flex gap-1">
            <select
              title="Label font"
              className={`${INPUT} min-w-0 max-w-[92px]`}
              style={{ fontFamily: FONT_CSS[fontKey] }}
              value={fontKey}
              onChange={(event) => edit('labelFont', { labelFont: event.target.value })}
            >
              <FontChoices />
            </select>
            <select
              title="Label size"
              className={`${INPUT} max-w-[52px]`}
              value={field.labelSize ?? 9}
              onChange={(event) => edit('labelSize', { labelSize: Number(event.target.value) })}
            >
              {LABEL_SIZES.map((size) => (
                <option key={size} value={size}>
                  {size}
                </option>
              ))}
            </select>
            <button
              type="button"
              title="Bold label"
              aria-pressed={Boolean(field.labelBold)}
              className={`grid size-7 place-items-center rounded-md font-bold ${field.labelBold ? 'text-accent' : 'text-ink-muted'}`}
              onClick={() => edit('labelBold', { labelBold: !field.labelBold })}
            >
              B
            </button>
            <button
              type="button"
              title="Italic label"
              aria-pressed={Boolean(field.labelItalic)}
              className={`grid size-7 place-items-center rounded-md italic ${field.labelItalic ? 'text-accent' : 'text-ink-muted'}`}
              onClick={() => edit('labelItalic', { labelItalic: !field.labelItalic })}
            >
              I
            </button>
          </div>
        </Row>
      ) : null}
      {field.kind !== 'checkbox' && field.kind !== 'signature' && field.kind !== 'initials' ? (
        <Row label="Text">
          <select
            title="Size of the text typed into the field"
            className={INPUT}
            value={field.fieldFontSize ?? ''}
            onChange={(event) =>
              edit('fieldFontSize', {
                fieldFontSize: event.target.value ? Number(event.target.value) : undefined,
              })
            }
          >
            <option value="">Auto size</option>
            {TEXT_SIZES.map((size) => (
              <option key={size} value={size}>
                {size} pt
              </option>
            ))}
          </select>
        </Row>
      ) : null}
    </section>
  );
}
