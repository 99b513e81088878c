// The forms mode's vocabulary: the field tools with the kinds they place,
// the quick fields and the input formats a text field can take.

import {
  CalendarDays,
  ChevronsUpDown,
  CircleDot,
  FilePenLine,
  PenTool,
  RectangleEllipsis,
  SquareCheck,
  TextAlignStart,
  type LucideIcon,
} from 'lucide-react';
import type { FieldFormat, FormFieldKind, ToolId } from '../../markup';

export interface FormFieldToolRow {
  id: ToolId;
  kind: FormFieldKind;
  name: string;
  desc: string;
  icon: LucideIcon;
}

export const FORM_FIELD_TOOLS: readonly FormFieldToolRow[] = [
  {
    id: 'fieldtext',
    kind: 'text',
    name: 'Text field',
    desc: 'Single line — names, addresses, answers',
    icon: RectangleEllipsis,
  },
  {
    id: 'fieldtextarea',
    kind: 'textarea',
    name: 'Text area',
    desc: 'Multi-line notes and descriptions',
    icon: TextAlignStart,
  },
  {
    id: 'fieldcheck',
    kind: 'checkbox',
    name: 'Checkbox',
    desc: 'Yes/no, approvals, checklists',
    icon: SquareCheck,
  },
  {
    id: 'fieldradio',
    kind: 'radio',
    name: 'Radio group',
    desc: 'Pick exactly one — options stack in the box',
    icon: CircleDot,
  },
  {
    id: 'fielddropdown',
    kind: 'dropdown',
    name: 'Dropdown',
    desc: 'Pick one from a list you define',
    icon: ChevronsUpDown,
  },
  {
    id: 'fielddate',
    kind: 'date',
    name: 'Date',
    desc: 'Date picker here and in Acrobat',
    icon: CalendarDays,
  },
  {
    id: 'fieldsignature',
    kind: 'signature',
    name: 'Signature',
    desc: 'Click-to-sign image stamp (not a certificate)',
    icon: FilePenLine,
  },
  {
    id: 'fieldinitials',
    kind: 'initials',
    name: 'Initials',
    desc: 'Small click-to-sign spot for initials',
    icon: PenTool,
  },
];

export const FIELD_PRESETS: readonly { name: string; label: string; format?: FieldFormat }[] = [
  { name: 'First name', label: 'First Name' },
  { name: 'Last name', label: 'Last Name' },
  { name: 'Company', label: 'Company' },
  { name: 'Email', label: 'Email', format: 'email' },
  { name: 'Phone', label: 'Phone', format: 'phone' },
  { name: 'SSN', label: 'SSN', format: 'ssn' },
  { name: 'ZIP', label: 'ZIP', format: 'zip' },
  { name: 'Amount', label: 'Amount', format: 'currency' },
];

export const FIELD_FORMATS: readonly { value: FieldFormat | ''; label: string }[] = [
  { value: '', label: 'No format' },
  { value: 'phone', label: 'Phone (xxx-xxx-xxxx)' },
  { value: 'ssn', label: 'SSN (xxx-xx-xxxx)' },
  { value: 'zip', label: 'ZIP (5 digits)' },
  { value: 'email', label: 'Email (validated)' },
  { value: 'currency', label: 'Currency ($)' },
  { value: 'number', label: 'Number' },
  { value: 'regex', label: 'Custom regex…' },
];
