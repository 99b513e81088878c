// The form builder's vocabulary and the makers of formfield records: a field
// placed by the user, one standing for a widget of the document's own form,
// and a copy. They only build records; the caller adds them to the store.

import type { FormWidget } from '../../document/forms/formWidgets';
import {
  newAnnotId,
  slugify,
  type Box,
  type FieldFormat,
  type FormFieldAnnot,
  type FormFieldKind,
  type Signer,
} from '../../markup';

export const DEFAULT_FIELD_SIZES: Record<FormFieldKind, { w: number; h: number }> = {
  text: { w: 140, h: 22 },
  textarea: { w: 180, h: 64 },
  checkbox: { w: 15, h: 15 },
  date: { w: 95, h: 22 },
  number: { w: 95, h: 22 },
  dropdown: { w: 140, h: 22 },
  radio: { w: 110, h: 54 },
  phone: { w: 110, h: 22 },
  signature: { w: 160, h: 42 },
  initials: { w: 56, h: 32 },
};

export interface FieldPresetData {
  label: string;
  format?: string;
}

function defaultFieldName(kind: FormFieldKind, id: string): string {
  const prefix = kind === 'signature' || kind === 'initials' ? 'sig_image_' : 'field_';
  return prefix + id.slice(-6);
}

function defaultOptions(kind: FormFieldKind): string[] | undefined {
  if (kind === 'dropdown') return ['Option 1', 'Option 2', 'Option 3'];
  if (kind === 'radio') return ['Option 1', 'Option 2'];
  return undefined;
}

export function makeFormField(
  kind: FormFieldKind,
  page: number,
  rect: Box,
  signer: Signer,
  preset: FieldPresetData | null,
): FormFieldAnnot {
  const id = newAnnotId();
  const options = defaultOptions(kind);
  return {
    id,
    page,
    type: 'formfield',
    kind,
    x: rect.x,
    y: rect.y,
    w: rect.w,
    h: rect.h,
    color: signer.color,
    opacity: 1,
    ...(options ? { options } : {}),
    signer: signer.name,
    signerColor: signer.color,
    ...(preset?.label ? { label: preset.label } : {}),
    ...(preset?.format ? { format: preset.format as FieldFormat } : {}),
    showLabel: true,
    name: slugify(preset?.label ?? '') || defaultFieldName(kind, id),
  };
}

/**
 * The field standing for a widget of the document's own form. Its name is
 * marked as typed by hand, so that it is written under exactly the widget's
 * name and never under one derived from the label; saving writes it into the
 * document's field, which keeps its export values and looks.
 */
export function formFieldFromWidget(
  widget: FormWidget,
  page: number,
  signer: Signer,
): FormFieldAnnot {
  const kind: FormFieldKind = widget.kind === 'text' && widget.multiline ? 'textarea' : widget.kind;
  return {
    id: newAnnotId(),
    page,
    type: 'formfield',
    kind,
    ...widget.rect,
    color: signer.color,
    opacity: 1,
    ...(widget.options ? { options: [...widget.options] } : {}),
    signer: signer.name,
    signerColor: signer.color,
    label: widget.name,
    showLabel: false,
    name: widget.name,
    nameCustom: true,
    nativeName: widget.name,
  };
}

export function duplicateFormField(field: FormFieldAnnot, dx = 12, dy = 12): FormFieldAnnot {
  const copy: FormFieldAnnot = {
    ...field,
    id: newAnnotId(),
    x: field.x + dx,
    y: field.y + dy,
    name: defaultFieldName(field.kind, newAnnotId()),
  };
  if (field.options) copy.options = [...field.options];
  // A copy is a field of its own, never the document's field its source stood for.
  delete copy.nativeName;
  return copy;
}
