// Checks of the assistant's tool inputs against the values the schema offers.
// A failed check is an InputError: the call is refused with its message and
// nothing changes.

import type { FormFieldRequest, TextBlock } from './layout';
import {
  BLOCK_ALIGNS,
  BLOCK_FONTS,
  BLOCK_STYLES,
  FIELD_FORMATS,
  FIELD_KINDS,
  FIELD_WIDTHS,
  LAYOUT_ITEM_LIMIT,
} from './tools';

export class InputError extends Error {}

type Record_ = Record<string, unknown>;

/** A list as given; its numbers are checked as page numbers by the caller. */
export function numberList(value: unknown, field: string): unknown[] {
  if (!Array.isArray(value)) throw new InputError(`${field} must be a list of page numbers`);
  return value;
}

export function textOf(value: unknown, field: string): string {
  if (typeof value !== 'string') throw new InputError(`${field} must be text`);
  return value;
}

/** Text, or a number or true/false written out; anything else is refused. */
export function textLike(value: unknown, field: string): string {
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return textOf(value, field);
}

export const isHexColor = (value: unknown) =>
  typeof value === 'string' && /^#[0-9a-f]{6}$/i.test(value);

function items(value: unknown, field: string): Record_[] {
  if (value === undefined) return [];
  if (!Array.isArray(value)) throw new InputError(`${field} must be a list`);
  if (value.length > LAYOUT_ITEM_LIMIT) {
    throw new InputError(`${field} holds at most ${LAYOUT_ITEM_LIMIT} items`);
  }
  return value.map((item, i) => {
    if (typeof item !== 'object' || item === null || Array.isArray(item)) {
      throw new InputError(`${field}[${i}] must be an object`);
    }
    return item as Record_;
  });
}

/** Each property present holds a value of its type, or one of its listed values. */
function expect(
  item: Record_,
  where: string,
  checks: Record<string, 'string' | 'boolean' | 'color' | 'strings' | readonly string[]>,
): void {
  for (const [key, check] of Object.entries(checks)) {
    const value = item[key];
    if (value === undefined) continue;
    const fine =
      check === 'color'
        ? isHexColor(value)
        : check === 'strings'
          ? Array.isArray(value) && value.every((v) => typeof v === 'string')
          : typeof check === 'string'
            ? typeof value === check
            : check.includes(value as string);
    if (fine) continue;
    const wanted =
      check === 'color'
        ? 'a colour like #1e3a5f'
        : check === 'strings'
          ? 'a list of texts'
          : typeof check === 'string'
            ? check === 'string'
              ? 'text'
              : 'true or false'
            : `one of ${check.join(', ')}`;
    throw new InputError(`${where}.${key} must be ${wanted}`);
  }
}

export function checkBlocks(value: unknown): TextBlock[] {
  const blocks = items(value, 'blocks');
  blocks.forEach((block, i) =>
    expect(block, `blocks[${i}]`, {
      text: 'string',
      style: BLOCK_STYLES,
      color: 'color',
      font: BLOCK_FONTS,
      align: BLOCK_ALIGNS,
      italic: 'boolean',
    }),
  );
  return blocks;
}

export function checkFields(value: unknown): FormFieldRequest[] {
  const fields = items(value, 'fields');
  fields.forEach((field, i) =>
    expect(field, `fields[${i}]`, {
      label: 'string',
      format: FIELD_FORMATS,
      options: 'strings',
      required: 'boolean',
      width: FIELD_WIDTHS,
    }),
  );
  const unknown = fields.find((field) => !FIELD_KINDS.includes(field.kind as string));
  if (unknown) throw new InputError(`Unknown field kind: ${String(unknown.kind)}`);
  return fields as unknown as FormFieldRequest[];
}
