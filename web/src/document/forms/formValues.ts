// The values typed in the form-fill layer written into the document's own
// AcroForm fields (the widgets are read in `formWidgets.ts`).

import {
  PDFCheckBox,
  PDFDict,
  PDFHexString,
  PDFName,
  PDFString,
  PDFDocument,
  PDFDropdown,
  PDFOptionList,
  PDFRadioGroup,
  PDFTextField,
  type PDFForm,
} from '@cantoo/pdf-lib';
import { LOAD_OPTIONS, SAVE_OPTIONS } from '../save/saveOptions';
import { embedFormValueFace } from '../../fonts/embedFonts';
import { settleFormAppearances } from './formAppearances';
import type { FormValue } from '../../stores/docStore';

// Some writers spell a button's state name as escaped UTF-16 (\376\377\000D...):
// the name the user sees is what it spells.
function optionText(name: string): string {
  const raw = name.replace(/\\([0-7]{3})/g, (_, octal: string) =>
    String.fromCharCode(parseInt(octal, 8)),
  );
  if (!raw.startsWith('\u00fe\u00ff')) return raw;
  let text = '';
  for (let i = 2; i + 1 < raw.length; i += 2)
    text += String.fromCharCode((raw.charCodeAt(i) << 8) | raw.charCodeAt(i + 1));
  return text;
}

/** The value names the state as written or as it spells. */
const stateMatches = (state: string, value: string) =>
  state === value || optionText(state) === value;

type FormField = ReturnType<PDFForm['getFields']>[number];

function setValue(field: FormField, value: FormValue | undefined): void {
  if (field instanceof PDFTextField) field.setText(value === undefined ? '' : String(value));
  else if (field instanceof PDFCheckBox) {
    if (value) field.check();
    else field.uncheck();
  } else if (field instanceof PDFRadioGroup) {
    if (typeof value !== 'string' || value === '') return;
    const option = field.getOptions().find((name) => stateMatches(name, value));
    // A group split over several fields of one name: the others are turned off.
    if (option !== undefined) field.select(option);
    else field.clear();
  } else if (field instanceof PDFDropdown || field instanceof PDFOptionList) {
    if (typeof value === 'string' && value !== '') field.select(value);
  }
}

/**
 * Buttons of the name that only a page lists, outside the form (a writer
 * repeating a radio group's name per button): each is turned on when one of
 * its states spells the value, else off, so they all show the one value.
 */
function setStrayButtons(
  doc: PDFDocument,
  form: PDFForm,
  name: string,
  value: FormValue | undefined,
) {
  if (typeof value !== 'string' || value === '') return;
  const known = new Set(
    form.getFields().flatMap((field) => field.acroField.getWidgets().map((w) => w.dict)),
  );
  for (const page of doc.getPages()) {
    const annots = page.node.Annots();
    for (let i = 0; i < (annots?.size() ?? 0); i++) {
      const widget = annots!.lookup(i);
      if (!(widget instanceof PDFDict) || known.has(widget)) continue;
      const title = widget.lookup(PDFName.of('T'));
      if (
        !(title instanceof PDFString || title instanceof PDFHexString) ||
        title.decodeText() !== name
      )
        continue;
      const states = widget.lookup(PDFName.of('AP'), PDFDict).lookup(PDFName.of('N'));
      if (!(states instanceof PDFDict)) continue;
      const on = states.keys().find((key) => stateMatches(key.decodeText(), value));
      const state = on ?? PDFName.of('Off');
      widget.set(PDFName.of('V'), state);
      widget.set(PDFName.of('AS'), state);
    }
  }
}

/**
 * Sets the values in the document's own fields and redraws their looks; false, with the document untouched, when
 * there is nothing to set (no values, no form, no fields).
 */
export async function fillFormValues(
  doc: PDFDocument,
  values: Readonly<Record<string, FormValue>>,
): Promise<boolean> {
  const names = Object.keys(values);
  // Asking for the form would give a document without one an empty form.
  if (names.length === 0 || !doc.catalog.has(PDFName.of('AcroForm'))) return false;
  let form: PDFForm;
  try {
    form = doc.getForm();
  } catch {
    return false;
  }
  const fields = form.getFields();
  if (fields.length === 0) return false;

  for (const name of names) {
    try {
      const named = fields.filter((candidate) => candidate.getName() === name);
      if (named.length === 0) form.getField(name);
      for (const field of named) setValue(field, values[name]);
      setStrayButtons(doc, form, name, values[name]);
    } catch (error) {
      console.warn(`Form field ${name} not applied`, error);
    }
  }
  // Only the fields set above, and those without a look, are redrawn: the others keep their own.
  settleFormAppearances(doc, await embedFormValueFace(doc, values));
  return true;
}

/** The bytes with the values set; bytes without values or without a form come back unchanged. */
export async function applyFormValues(
  bytes: Uint8Array,
  values: Readonly<Record<string, FormValue>>,
): Promise<Uint8Array> {
  if (Object.keys(values).length === 0) return bytes;
  const doc = await PDFDocument.load(bytes, LOAD_OPTIONS);
  return (await fillFormValues(doc, values)) ? doc.save(SAVE_OPTIONS) : bytes;
}
