import { describe, expect, it } from 'vitest';
import { AI_TOOLS } from './tools';

/** Every object schema inside a schema, the schema itself included. */
function objectSchemas(schema: unknown): Record<string, unknown>[] {
  if (typeof schema !== 'object' || schema === null) return [];
  const record = schema as Record<string, unknown>;
  const nested = Object.values(record).flatMap(objectSchemas);
  return record.type === 'object' ? [record, ...nested] : nested;
}

describe('AI_TOOLS', () => {
  it('lists the seventeen tools in their fixed order', () => {
    expect(AI_TOOLS.map((tool) => tool.name)).toEqual([
      'get_document_info',
      'goto_page',
      'rotate_pages',
      'delete_pages',
      'reorder_pages',
      'extract_pages',
      'insert_blank_page',
      'apply_stamp',
      'add_text_box',
      'place_text',
      'add_text_blocks',
      'build_form',
      'detect_form_fields',
      'list_form_fields',
      'fill_form_fields',
      'list_annotations',
      'delete_annotations',
    ]);
  });

  it('closes every object schema and lists only properties it declares as required', () => {
    for (const tool of AI_TOOLS) {
      for (const schema of objectSchemas(tool.input_schema)) {
        expect(schema.additionalProperties, tool.name).toBe(false);
        const declared = Object.keys(schema.properties as object);
        for (const name of (schema.required as string[] | undefined) ?? []) {
          expect(declared, tool.name).toContain(name);
        }
        if (Array.isArray(schema.required)) expect(schema.required.length).toBeGreaterThan(0);
      }
    }
  });

  it.each([
    ['add_text_blocks', 'blocks', { maxItems: 60 }],
    ['build_form', 'fields', { maxItems: 60 }],
    ['fill_form_fields', 'fields', { minItems: 1 }],
    ['delete_annotations', 'ids', { minItems: 1 }],
  ])('%s bounds its %s list', (name, property, bound) => {
    const tool = AI_TOOLS.find((t) => t.name === name)!;
    expect(tool.input_schema.properties[property]).toMatchObject(bound);
  });

  it('leaves list_annotations without requirements and two tools without properties', () => {
    const byName = (name: string) => AI_TOOLS.find((t) => t.name === name)!.input_schema;
    expect(byName('list_annotations')).not.toHaveProperty('required');
    expect(byName('get_document_info').properties).toEqual({});
    expect(byName('list_form_fields').properties).toEqual({});
  });
});
