// The inputs of one page: the document's own widgets, each taking the place
// and style of a built field of its name, then the built fields that no
// widget names. Fields of one name share one value wherever they are.

import type { FormWidget } from '../document/forms/formWidgets';
import {
  fieldNameOf,
  fieldTextSize,
  type Box,
  type FieldFormat,
  type FormFieldAnnot,
} from '../markup';

export type FillKind =
  | 'text'
  | 'number'
  | 'phone'
  | 'date'
  | 'checkbox'
  | 'radio'
  | 'dropdown'
  | 'signature'
  | 'initials';

export interface FillEntry {
  name: string;
  kind: FillKind;
  rect: Box;
  multiline: boolean;
  readOnly: boolean;
  exportValue?: string;
  options?: string[];
  radioOptions?: string[];
  initial: string | boolean;
  showLabel?: boolean;
  label?: string;
  labelFont?: string;
  labelSize?: number;
  labelBold?: boolean;
  labelItalic?: boolean;
  fieldFontSize?: number;
  signerColor?: string;
  format?: FieldFormat;
  regex?: string;
  required?: boolean;
}

const MULTILINE_ABOVE = 40;

const kindOfBuilt = (field: FormFieldAnnot): FillKind =>
  field.kind === 'textarea' ? 'text' : field.kind;

const multilineBuilt = (field: FormFieldAnnot) =>
  field.kind === 'textarea' || (field.kind === 'text' && field.h > MULTILINE_ABOVE);

/** What a built field lends the entry shown for it: place, label and style. */
function builtLook(field: FormFieldAnnot) {
  return {
    kind: kindOfBuilt(field),
    rect: { x: field.x, y: field.y, w: field.w, h: field.h },
    multiline: multilineBuilt(field),
    showLabel: field.showLabel,
    label: field.label,
    labelFont: field.labelFont,
    labelSize: field.labelSize,
    labelBold: field.labelBold,
    labelItalic: field.labelItalic,
    fieldFontSize: field.fieldFontSize,
    format: field.format,
    regex: field.regex,
    signerColor: field.signerColor,
  };
}

export function fillEntries(
  widgets: readonly FormWidget[],
  built: readonly FormFieldAnnot[],
): FillEntry[] {
  const byName = new Map(built.map((field) => [fieldNameOf(field), field]));
  const widgetNames = new Set(widgets.map((widget) => widget.name));
  const entries: FillEntry[] = widgets.map((widget) => {
    const field = byName.get(widget.name);
    const own: FillEntry = { ...widget };
    if (!field) return own;
    return {
      ...own,
      ...builtLook(field),
      required: Boolean(field.required) || Boolean(own.required),
    };
  });
  for (const field of built) {
    const name = fieldNameOf(field);
    if (widgetNames.has(name)) continue;
    const look = builtLook(field);
    entries.push({
      name,
      ...look,
      readOnly: false,
      options: field.kind === 'dropdown' ? (field.options ?? []) : undefined,
      radioOptions: field.kind === 'radio' ? (field.options ?? []) : undefined,
      format:
        look.format ??
        (field.kind === 'phone' ? 'phone' : field.kind === 'number' ? 'number' : undefined),
      required: field.required,
      initial: field.kind === 'checkbox' ? false : '',
    });
  }
  return entries;
}

/** The typed text's size in CSS pixels: the size the saved field is drawn at, on screen. */
export function fillFontSize(entry: FillEntry, scale: number): number {
  return fieldTextSize(entry.kind, entry.rect.h, entry.fieldFontSize) * scale;
}
