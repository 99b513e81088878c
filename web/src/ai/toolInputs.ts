// Checks of the assistant's tool inputs against the values the schema offers.
// A failed check is an InputError: the call is refused with its message and
// nothing changes.

import type { FormFieldRequest, TextBlock } from './layout';
import { LAYOUT_ITEM_LIMIT } from './tools';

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

/** Each property present holds a value of its type. */
function expect(
  item: Record_,
  where: string,
  checks: Record<string, 'string' | 'boolean' | 'color' | 'strings'>,
): void {
  for (const [key, check] of Object.entries(checks)) {
    const value = item[key];
    if (value === undefined) continue;
    const fine =
      check === 'color'
        ? isHexColor(value)
        : check === 'strings'
          ? Array.isArray(value) && value.every((v) => typeof v === 'string')
          : typeof value === check;
    if (fine) continue;
    const wanted =
      check === 'color'
        ? 'a colour like #1e3a5f'
        : check === 'strings'
          ? 'a list of texts'
          : check === 'string'
            ? 'text'
            : 'true or false';
    throw new InputError(`${where}.${key} must be ${wanted}`);
  }
}

/** What the list check reads of a JSON Schema. */
export interface SchemaNode {
  enum?: readonly unknown[];
  properties?: Readonly<Record<string, SchemaNode>>;
  required?: readonly string[];
  items?: SchemaNode;
}

const isObject = (value: unknown): value is Record_ =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// "fields[1].kind" reads as "field kind", "position" as itself.
const nounOf = (path: string) => path.replace(/^(\w+?)s?\[\d+\]\./, '$1 ').replace(/\[\d+\]/g, '');

/**
 * The first value that is not one of the values its schema lists (or a listed property left out where
 * it is required), as the refusal; null when every listed value is one of its list. Walks the schema
 * itself, so every list it offers, at any depth, is held to.
 */
export function listProblem(schema: SchemaNode, value: unknown, path = ''): string | null {
  if (schema.enum && !schema.enum.includes(value)) {
    const shown =
      value === undefined ? '(none)' : typeof value === 'string' ? value : JSON.stringify(value);
    return `Unknown ${nounOf(path)}: ${shown} — ${path} must be one of ${schema.enum.join(', ')}`;
  }
  if (schema.properties && isObject(value)) {
    for (const [key, property] of Object.entries(schema.properties)) {
      const given = value[key];
      if (given === undefined && !(property.enum && schema.required?.includes(key))) continue;
      const problem = listProblem(property, given, path === '' ? key : `${path}.${key}`);
      if (problem) return problem;
    }
  }
  if (schema.items && Array.isArray(value)) {
    for (const [i, item] of value.entries()) {
      const problem = listProblem(schema.items, item, `${path}[${i}]`);
      if (problem) return problem;
    }
  }
  return null;
}

export function checkBlocks(value: unknown): TextBlock[] {
  const blocks = items(value, 'blocks');
  blocks.forEach((block, i) =>
    expect(block, `blocks[${i}]`, { text: 'string', color: 'color', italic: 'boolean' }),
  );
  return blocks;
}

export function checkFields(value: unknown): FormFieldRequest[] {
  const fields = items(value, 'fields');
  fields.forEach((field, i) =>
    expect(field, `fields[${i}]`, { label: 'string', options: 'strings', required: 'boolean' }),
  );
  return fields as unknown as FormFieldRequest[];
}
