// Form-field markups become real AcroForm fields that any viewer can fill.
// Fields this program wrote carry the markup's id, so a later save replaces
// them, and never a field of a form it did not make.

import {
  PDFCheckBox,
  PDFDict,
  PDFDocument,
  PDFDropdown,
  PDFTextField,
  PDFHexString,
  PDFName,
  PDFString,
  rgb,
  type PDFField,
  type PDFForm,
  type PDFPage,
  type PDFWidgetAnnotation,
} from '@cantoo/pdf-lib';
import {
  fieldNameOf,
  fieldTextSize,
  tabOrderKey,
  type Annot,
  type FormFieldAnnot,
} from '../../markup';
import { settleFormAppearances } from './formAppearances';
import { pageFrame, toPdfRect, type PageFrame } from '../save/pdfSpace';
import type { FormValue } from '../../stores/docStore';

/** The field-dictionary key that marks a field as written from a markup. */
const MARKUP_ID_KEY = PDFName.of('VexlitMarkup');

const NO_FIELD_KINDS = new Set(['signature', 'initials']);
const MULTILINE_HEIGHT = 40;
const MISSING_SIGNER_GREY = rgb(0.62, 0.66, 0.72);
const RADIO_MAX_SIDE = 14;

const SCRIPTS: Record<string, { K: string; F?: string }> = {
  date: { K: 'AFDate_KeystrokeEx("mm/dd/yyyy");', F: 'AFDate_FormatEx("mm/dd/yyyy");' },
  phone: { K: 'AFSpecial_Keystroke(2);', F: 'AFSpecial_Format(2);' },
  ssn: { K: 'AFSpecial_Keystroke(3);', F: 'AFSpecial_Format(3);' },
  zip: { K: 'AFSpecial_Keystroke(0);', F: 'AFSpecial_Format(0);' },
  number: { K: 'AFNumber_Keystroke(0, 1, 0, 0, "", true);' },
  currency: {
    K: 'AFNumber_Keystroke(2, 0, 0, 0, "$", true);',
    F: 'AFNumber_Format(2, 0, 0, 0, "$", true);',
  },
};

function formFields(annots: readonly Annot[]): FormFieldAnnot[] {
  return annots
    .filter((annot): annot is FormFieldAnnot => annot.type === 'formfield')
    .sort((a, b) => tabOrderKey(a) - tabOrderKey(b));
}

/** The kind of PDF field a markup becomes; markups of one name and shape share one field. */
function pdfFieldShape(field: FormFieldAnnot): string {
  switch (field.kind) {
    case 'checkbox':
    case 'dropdown':
    case 'radio':
      return field.kind;
    default:
      return 'text';
  }
}

interface WrittenField {
  field: FormFieldAnnot;
  name: string;
  /** An earlier markup of this run whose PDF field this one joins as a further widget. */
  joins?: FormFieldAnnot;
}

/**
 * Each field markup in writing order with the name its PDF field gets. A
 * markup whose name an earlier one of the same shape holds joins that field
 * as one more widget, so one name keeps one value; radio groups and markups
 * of another shape get "_2" appended while the name is taken, as they do when
 * a field of a form this program did not make holds it.
 */
function writtenFieldNames(annots: readonly Annot[], taken: ReadonlySet<string>): WrittenField[] {
  const owners = new Map<string, FormFieldAnnot>();
  return formFields(annots)
    .filter((field) => !NO_FIELD_KINDS.has(field.kind))
    .map((field) => {
      let name = fieldNameOf(field);
      const owner = owners.get(name);
      if (owner && field.kind !== 'radio' && pdfFieldShape(owner) === pdfFieldShape(field)) {
        return { field, name, joins: owner };
      }
      while (owners.has(name) || taken.has(name)) name += '_2';
      owners.set(name, field);
      return { field, name };
    });
}

/**
 * The values with every built field that was written under another name
 * than its markup's (a repeated label, a clash with another form's field)
 * given the value typed for the markup's name.
 */
export function valuesForBuiltFields(
  doc: PDFDocument,
  annots: readonly Annot[],
  values: Readonly<Record<string, FormValue>>,
): Record<string, FormValue> {
  const out: Record<string, FormValue> = { ...values };
  if (!doc.catalog.has(PDFName.of('AcroForm'))) return out;
  const byId = new Map(
    annots.flatMap((a) => (a.type === 'formfield' ? [[a.id, fieldNameOf(a)] as const] : [])),
  );
  for (const field of doc.getForm().getFields()) {
    const id = field.acroField.dict.get(MARKUP_ID_KEY);
    const base =
      id instanceof PDFHexString || id instanceof PDFString ? byId.get(id.decodeText()) : undefined;
    const name = field.getName();
    if (
      base !== undefined &&
      name !== base &&
      Object.hasOwn(values, base) &&
      !Object.hasOwn(values, name)
    ) {
      out[name] = values[base]!;
    }
  }
  return out;
}

function inputFormat(field: FormFieldAnnot): string | undefined {
  if (field.kind === 'date') return 'date';
  return (
    field.format ?? (field.kind === 'phone' || field.kind === 'number' ? field.kind : undefined)
  );
}

function hexColor(color: string | undefined) {
  if (!color || !/^#[0-9a-f]{6}$/i.test(color)) return MISSING_SIGNER_GREY;
  const n = parseInt(color.slice(1), 16);
  return rgb(((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255);
}

function writtenByUs(field: PDFField): boolean {
  return field.acroField.dict.has(MARKUP_ID_KEY);
}

/**
 * Drops every field an earlier save wrote from markups, so that renamed,
 * deleted or repeated markups leave nothing stale; fields of other forms stay.
 */
export function removeBuiltFields(doc: PDFDocument): void {
  if (!doc.catalog.has(PDFName.of('AcroForm'))) return;
  const form = doc.getForm();
  for (const field of form.getFields()) if (writtenByUs(field)) form.removeField(field);
}

/**
 * Makes the fields written from markups plain fields of the document, for a
 * copy that carries them without their markups: its saves then keep them.
 */
export function disownBuiltFields(doc: PDFDocument): void {
  if (!doc.catalog.has(PDFName.of('AcroForm'))) return;
  for (const field of doc.getForm().getFields()) field.acroField.dict.delete(MARKUP_ID_KEY);
}

/** Removes the document's own fields of these names: fields the user took over and then deleted. */
export function removeNativeFields(doc: PDFDocument, names: readonly string[]): void {
  if (names.length === 0) return;
  const form = doc.getForm();
  for (const name of names) {
    const field = form.getFieldMaybe(name);
    if (field && !writtenByUs(field)) form.removeField(field);
  }
}

function styleWidgets(
  doc: PDFDocument,
  widgets: PDFWidgetAnnotation[],
  color: string | undefined,
  multiSigner: boolean,
): void {
  for (const widget of widgets) {
    const dict = widget.dict;
    if (!multiSigner) {
      dict.delete(PDFName.of('MK'));
      continue;
    }
    const c = hexColor(color);
    dict.set(PDFName.of('MK'), doc.context.obj({ BC: [c.red, c.green, c.blue] }));
    dict.set(PDFName.of('BS'), doc.context.obj({ W: 1, S: 'S' }));
  }
}

function setScripts(doc: PDFDocument, dict: PDFDict, format: string | undefined): void {
  const scripts = format ? SCRIPTS[format] : undefined;
  if (!scripts) return;
  const action = (js: string) => doc.context.obj({ S: 'JavaScript', JS: PDFString.of(js) });
  const aa = doc.context.obj({});
  aa.set(PDFName.of('K'), action(scripts.K));
  if (scripts.F) aa.set(PDFName.of('F'), action(scripts.F));
  dict.set(PDFName.of('AA'), aa);
}

function widgetPlace(frame: PageFrame, field: FormFieldAnnot) {
  return {
    ...toPdfRect(frame, field),
    borderWidth: 0,
    backgroundColor: undefined,
    borderColor: undefined,
  };
}

/** One more widget of an already written field, for a markup sharing its name. */
function addWidget(pdfField: PDFField, page: PDFPage, frame: PageFrame, field: FormFieldAnnot) {
  const place = widgetPlace(frame, field);
  if (pdfField instanceof PDFTextField || pdfField instanceof PDFDropdown) {
    pdfField.addToPage(page, place);
  } else if (pdfField instanceof PDFCheckBox) pdfField.addToPage(page, place);
}

function createField(
  doc: PDFDocument,
  form: PDFForm,
  page: PDFPage,
  frame: PageFrame,
  field: FormFieldAnnot,
  name: string,
): PDFField {
  const place = widgetPlace(frame, field);
  const options = (field.options ?? []).filter((option) => option.trim() !== '');
  switch (field.kind) {
    case 'dropdown': {
      const dropdown = form.createDropdown(name);
      dropdown.addOptions(options);
      dropdown.addToPage(page, place);
      dropdown.setFontSize(fieldTextSize(field.kind, field.h, field.fieldFontSize));
      if (field.required) dropdown.enableRequired();
      return dropdown;
    }
    case 'radio': {
      const group = form.createRadioGroup(name);
      const row = field.h / Math.max(1, options.length);
      const side = Math.min(row - 2, RADIO_MAX_SIDE);
      options.forEach((option, i) => {
        const button = {
          x: field.x + 2,
          y: field.y + row * i + (row - side) / 2,
          w: side,
          h: side,
        };
        group.addOptionToPage(option, page, {
          ...toPdfRect(frame, button),
          borderWidth: 1,
          backgroundColor: undefined,
        });
      });
      if (field.required) group.enableRequired();
      return group;
    }
    case 'text':
    case 'textarea':
    case 'date':
    case 'number':
    case 'phone': {
      const text = form.createTextField(name);
      const multiline =
        field.kind === 'textarea' || (field.kind === 'text' && field.h > MULTILINE_HEIGHT);
      if (multiline) text.enableMultiline();
      text.addToPage(page, place);
      // Never automatic: other viewers would fit the text to the box, the fill layer does not.
      text.setFontSize(fieldTextSize(field.kind, field.h, field.fieldFontSize));
      if (field.required) text.enableRequired();
      setScripts(doc, text.acroField.dict, inputFormat(field));
      return text;
    }
    default: {
      const box = form.createCheckBox(name);
      box.addToPage(page, place);
      if (field.required) box.enableRequired();
      return box;
    }
  }
}

function nearestWidget(
  widgets: PDFWidgetAnnotation[],
  page: PDFPage,
  target: { x: number; y: number; width: number; height: number },
): PDFWidgetAnnotation | undefined {
  const centre = (r: { x: number; y: number; width: number; height: number }) => [
    r.x + r.width / 2,
    r.y + r.height / 2,
  ];
  const [tx, ty] = centre(target);
  let best: PDFWidgetAnnotation | undefined;
  let bestDistance = Infinity;
  for (const widget of widgets) {
    if (widget.P() && widget.P() !== page.ref) continue;
    const [wx, wy] = centre(widget.getRectangle());
    const distance = Math.hypot(wx! - tx!, wy! - ty!);
    if (distance < bestDistance) [best, bestDistance] = [widget, distance];
  }
  return best;
}

/**
 * A markup adopted from a field of the document's own form, still under that
 * field's name and shape, is written into that field: its widget takes the
 * markup's box and the field its required flag and format, and everything
 * else (name, export values, looks) stays the document's own.
 */
function writeAdopted(
  doc: PDFDocument,
  pdfField: PDFField,
  page: PDFPage,
  field: FormFieldAnnot,
): void {
  const rect = toPdfRect(pageFrame(page), field);
  nearestWidget(pdfField.acroField.getWidgets(), page, rect)?.setRectangle(rect);
  // The document's own required flag is not known to the markup, so it is only ever added.
  if (field.required) pdfField.enableRequired();
  if (pdfField instanceof PDFTextField)
    setScripts(doc, pdfField.acroField.dict, inputFormat(field));
  if (pdfField instanceof PDFDropdown && field.options) {
    const options = field.options.filter((option) => option.trim() !== '');
    const current = pdfField.getOptions();
    if (options.join('\n') !== current.join('\n')) pdfField.setOptions(options);
  }
}

function adoptedShapeMatches(pdfField: PDFField, field: FormFieldAnnot): boolean {
  const shape = pdfFieldShape(field);
  if (pdfField instanceof PDFTextField) return shape === 'text';
  if (pdfField instanceof PDFCheckBox) return shape === 'checkbox';
  if (pdfField instanceof PDFDropdown) return shape === 'dropdown';
  return false;
}

export function writeFormFields(doc: PDFDocument, annots: readonly Annot[]): void {
  if (!annots.some((annot) => annot.type === 'formfield')) return;
  const signers = new Set(
    formFields(annots)
      .map((field) => field.signer)
      .filter((signer): signer is string => Boolean(signer)),
  );
  const multiSigner = signers.size > 1;
  const form = doc.getForm();
  const pages = doc.getPages();
  const foreignFields = new Map(
    form
      .getFields()
      .filter((field) => !writtenByUs(field))
      .map((field) => [field.getName(), field] as const),
  );

  // Adopted markups first: each writes into its own field, renamed in place
  // when its name was changed; changed in shape, or where a renamed field
  // sits under a parent, a field of its own replaces the document's.
  const adopted = new Set<string>();
  for (const field of formFields(annots)) {
    if (!field.nativeName) continue;
    const name = fieldNameOf(field);
    const native = foreignFields.get(field.nativeName) ?? foreignFields.get(name);
    const page = pages[field.page - 1];
    if (!native || !page) continue;
    const renamable = !native.acroField.getParent() && !name.includes('.');
    const current = native.getName();
    if (
      adoptedShapeMatches(native, field) &&
      (current === name || (renamable && !foreignFields.has(name)))
    ) {
      try {
        if (current !== name) {
          native.acroField.setPartialName(name);
          foreignFields.delete(current);
          foreignFields.set(name, native);
        }
        writeAdopted(doc, native, page, field);
      } catch (error) {
        console.error(`could not update form field ${current}`, error);
      }
      adopted.add(field.id);
    } else {
      form.removeField(native);
      foreignFields.delete(current);
    }
  }

  const created = new Map<string, PDFField>();
  const built = annots.filter((annot) => !adopted.has(annot.id));
  for (const { field, name, joins } of writtenFieldNames(built, new Set(foreignFields.keys()))) {
    const page = pages[field.page - 1];
    if (!page) continue;
    try {
      const shared = joins ? created.get(joins.id) : undefined;
      if (joins) {
        if (shared) addWidget(shared, page, pageFrame(page), field);
        continue;
      }
      const pdfField = createField(doc, form, page, pageFrame(page), field, name);
      pdfField.acroField.dict.set(MARKUP_ID_KEY, PDFHexString.fromText(field.id));
      styleWidgets(doc, pdfField.acroField.getWidgets(), field.signerColor, multiSigner);
      created.set(field.id, pdfField);
    } catch (error) {
      console.error(`could not create form field ${name}`, error);
    }
  }
  settleFormAppearances(doc);
}
