// The document's own AcroForm widgets as the renderer reads them: those of a
// page in markup coordinates, and whether there is a form at all.

import type { Box } from '../../markup';
import { docReader, getPdf } from '../registry';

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
  const objects = (await docReader(tabId)((pdf) => pdf.getFieldObjects()))?.value;
  return !!objects && Object.keys(objects).length > 0;
}
