// The bridge between the document's own AcroForm fields and the values typed
// in the form-fill layer: the widgets of a page, whether there is a form at
// all, and the values written into PDF bytes.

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
import { getPdf } from '../registry';
import { SAVE_OPTIONS } from '../save/saveOptions';
import type { Box } from '../../markup';
import type { FormValue } from '../../stores/docStore';

export type FormWidgetKind = 'text' | 'checkbox' | 'radio' | 'dropdown' | 'signature';

export interface FormWidget {
  name: string;
  kind: FormWidgetKind;
  rect: Box;
  multiline: boolean;
  readOnly: boolean;
  exportValue?: string;
  options?: string[];
  initial: string | boolean;
}

const MIN_WIDGET_SIZE = 2;

/** The part of a pdf.js widget annotation that is read here. */
interface WidgetData {
  subtype?: string;
  fieldName?: string;
  fieldType?: string;
  hidden?: boolean;
  rect: number[];
  checkBox?: boolean;
  radioButton?: boolean;
  multiLine?: boolean;
  readOnly?: boolean;
  exportValue?: string;
  buttonValue?: string;
  fieldValue?: unknown;
  options?: { exportValue?: string; displayValue?: string }[];
}

function kindOf(data: WidgetData): FormWidgetKind | null {
  switch (data.fieldType) {
    case 'Tx':
      return 'text';
    case 'Btn':
      if (data.checkBox) return 'checkbox';
      return data.radioButton ? 'radio' : null;
    case 'Ch':
      return 'dropdown';
    case 'Sig':
      return 'signature';
    default:
      return null;
  }
}

// A choice field's value may come as a list of its chosen options.
const textValue = (value: unknown): string =>
  typeof value === 'string' ? value : Array.isArray(value) ? textValue(value[0]) : '';

function toWidget(data: WidgetData, kind: FormWidgetKind, rect: Box): FormWidget {
  const base = {
    name: data.fieldName!,
    kind,
    rect,
    multiline: kind === 'text' && Boolean(data.multiLine),
    readOnly: Boolean(data.readOnly),
  };
  switch (kind) {
    case 'checkbox': {
      const exportValue = data.exportValue || 'On';
      const value = data.fieldValue;
      return { ...base, exportValue, initial: value === true || value === exportValue };
    }
    case 'radio':
      return {
        ...base,
        exportValue: data.buttonValue || data.exportValue || 'On',
        initial: textValue(data.fieldValue),
      };
    case 'dropdown':
      return {
        ...base,
        options: (data.options ?? []).map((o) => o.displayValue || o.exportValue || ''),
        initial: textValue(data.fieldValue),
      };
    case 'signature':
      return { ...base, initial: '' };
    default:
      return { ...base, initial: textValue(data.fieldValue) };
  }
}

/** The page's native widgets in markup coordinates, in annotation order. */
export async function getPageFormFields(tabId: string, pageNumber: number): Promise<FormWidget[]> {
  const pdf = getPdf(tabId);
  if (!pdf) return [];
  const page = await pdf.getPage(pageNumber);
  const viewport = page.getViewport({ scale: 1 });
  const annotations = (await page.getAnnotations()) as WidgetData[];
  const widgets: FormWidget[] = [];
  for (const data of annotations) {
    if (data.subtype !== 'Widget' || !data.fieldName || data.hidden) continue;
    const kind = kindOf(data);
    if (!kind) continue;
    const [x1, y1, x2, y2] = data.rect as [number, number, number, number];
    const [ax, ay] = viewport.convertToViewportPoint(x1, y1) as [number, number];
    const [bx, by] = viewport.convertToViewportPoint(x2, y2) as [number, number];
    const rect = {
      x: Math.min(ax, bx),
      y: Math.min(ay, by),
      w: Math.abs(bx - ax),
      h: Math.abs(by - ay),
    };
    if (rect.w < MIN_WIDGET_SIZE || rect.h < MIN_WIDGET_SIZE) continue;
    widgets.push(toWidget(data, kind, rect));
  }
  return widgets;
}

export async function hasFormFields(tabId: string): Promise<boolean> {
  const pdf = getPdf(tabId);
  if (!pdf) return false;
  const objects = await pdf.getFieldObjects();
  return objects !== null && Object.keys(objects).length > 0;
}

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

/** The bytes with the values set; bytes without values or without a form come back unchanged. */
export async function applyFormValues(
  bytes: Uint8Array,
  values: Readonly<Record<string, FormValue>>,
): Promise<Uint8Array> {
  const names = Object.keys(values);
  if (names.length === 0) return bytes;
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  let form: PDFForm;
  try {
    form = doc.getForm();
  } catch {
    return bytes;
  }
  if (form.getFields().length === 0) return bytes;

  const fields = form.getFields();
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
  // Only the fields set above are redrawn: the others keep their own look.
  try {
    form.updateFieldAppearances();
  } catch (error) {
    console.warn('form appearance update failed', error);
  }
  return doc.save(SAVE_OPTIONS);
}
