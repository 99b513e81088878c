import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FormWidget } from '../../document/forms/formWidgets';
import { fieldNameOf, type Annot, type FormFieldAnnot } from '../../markup';
import { pickedMarkup, selectionOf, useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { resetStores } from '../../testing/openedTab';
import { widgetsToAdopt } from './adoption';
import { duplicateFormField, formFieldFromWidget, makeFormField } from './fieldFactories';
import { parseFieldDrag } from './fieldDrag';
import { clickRect, createField, draggedRect } from './placement';
import { formBuilderKey, type FormKey } from '../tools/fields';

const TAB = 't1';
const SIGNER = { name: 'Signer 1', color: '#3b82f6' };
const GEOMETRY = { tabId: TAB, pageNumber: 1, pageW: 612, pageH: 792, scale: 1 };

const store = () => useAnnotStore.getState();
const fields = () =>
  (store().annots[TAB] ?? []).filter((a): a is FormFieldAnnot => a.type === 'formfield');
const field = (page: number, x: number, y: number) =>
  makeFormField('text', page, { x, y, w: 100, h: 20 }, SIGNER, null);

function key(k: string, mods: Partial<FormKey> = {}): FormKey {
  return {
    key: k,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    preventDefault: vi.fn(),
    stopImmediatePropagation: vi.fn(),
    ...mods,
  };
}

beforeEach(() => {
  resetStores();
  useAppStore.setState({ gridSnap: false });
});

describe('field factories', () => {
  it('makes new fields with their defaults, names from presets and copies with names of their own', () => {
    const dropdown = makeFormField('dropdown', 2, { x: 1, y: 2, w: 3, h: 4 }, SIGNER, null);
    expect(dropdown).toMatchObject({
      page: 2,
      showLabel: true,
      options: ['Option 1', 'Option 2', 'Option 3'],
    });
    expect(dropdown.label).toBeUndefined();
    expect(dropdown.name).toBe(`field_${dropdown.id.slice(-6)}`);
    expect(makeFormField('signature', 1, dropdown, SIGNER, null).name).toMatch(
      /^sig_image_[0-9a-f]{6}$/,
    );
    const named = makeFormField('text', 1, dropdown, SIGNER, { label: 'First Name' });
    expect(named.name).toBe('first_name');
    expect(makeFormField('text', 1, dropdown, SIGNER, { label: '--' }).name).toMatch(/^field_/);

    const source = { ...dropdown, label: 'Trade', required: true, tabOrder: 3 };
    const copy = duplicateFormField(source);
    expect(copy).toMatchObject({
      x: 13,
      y: 14,
      label: 'Trade',
      required: true,
      tabOrder: 3,
      signer: 'Signer 1',
    });
    expect(copy.name).not.toBe(source.name);
    expect(fieldNameOf(copy)).toBe(fieldNameOf(source));
    copy.options!.push('Option 4');
    expect(source.options).toHaveLength(3);
  });

  it('adopts a widget under its exact name', () => {
    const widget = (
      name: string,
      kind: FormWidget['kind'],
      extra: Partial<FormWidget> = {},
    ): FormWidget => ({
      name,
      kind,
      rect: { x: 10, y: 20, w: 100, h: 40 },
      multiline: false,
      readOnly: false,
      initial: '',
      ...extra,
    });
    const notes = formFieldFromWidget(widget('Site Notes', 'text', { multiline: true }), 1, SIGNER);
    expect(notes).toMatchObject({ kind: 'textarea', label: 'Site Notes', showLabel: false });
    expect(fieldNameOf(notes)).toBe('Site Notes');

    const widgets = [
      widget('Name', 'text'),
      widget('Choice', 'radio'),
      widget('Choice', 'radio'),
      widget('Locked', 'text', { readOnly: true }),
      widget('Name', 'text'),
    ];
    const adopted = widgetsToAdopt(widgets, [], 1, SIGNER);
    // Radio groups stay the document's own; read-only fields are not adopted; a name once.
    expect(adopted.map((f) => fieldNameOf(f))).toEqual(['Name']);
    expect(widgetsToAdopt(widgets, adopted, 1, SIGNER)).toEqual([]);
    // Taken before and deleted since: not taken again.
    expect(widgetsToAdopt(widgets, [], 1, SIGNER, ['Name'])).toEqual([]);
  });

  it('reads drag data only of known kinds', () => {
    expect(parseFieldDrag('{"kind":"text","label":"Email","format":"email"}')).toEqual({
      kind: 'text',
      label: 'Email',
      format: 'email',
    });
    expect(parseFieldDrag('{"kind":"bomb"}')).toBeNull();
    expect(parseFieldDrag('not json')).toBeNull();
  });
});

describe('placing fields', () => {
  const box = { x: 100, y: 300, w: 200, h: 20 };
  it.each([
    ['text', box, { x: 101.5, y: 301.5, w: 197, h: 17 }],
    ['checkbox', box, { x: 101.5, y: 301.5, w: 17, h: 17 }],
    ['text', null, { x: 130, y: 89, w: 140, h: 22 }],
  ] as const)('a %s click into %o', (kind, into, expected) => {
    expect(clickRect(kind, into, 200, 100)).toEqual(expected);
  });

  it('squares a dragged checkbox', () => {
    expect(draggedRect('checkbox', { x: 5, y: 5, w: 20, h: 12 })).toEqual({
      x: 5,
      y: 5,
      w: 20,
      h: 20,
    });
  });

  it('takes the preset once, and selects the field already standing there instead of a second', () => {
    store().setFieldPreset({ label: 'Email', format: 'email' });
    const id = createField(
      GEOMETRY,
      'text',
      { x: 50, y: 50, w: 140, h: 22 },
      { noSnap: true, hideLabel: false },
    );
    expect(fields()[0]).toMatchObject({ id, label: 'Email', name: 'email', format: 'email' });
    expect(store().fieldPreset).toBeNull();
    const again = createField(
      GEOMETRY,
      'text',
      { x: 51, y: 52, w: 140, h: 22 },
      { noSnap: true, hideLabel: true },
    );
    expect(again).toBe(id);
    expect(fields()).toHaveLength(1);
    expect(selectionOf(store(), TAB)).toEqual([id]);
    // One field, one undo step; no markup is picked.
    expect(pickedMarkup(store(), TAB)).toBeNull();
    expect(store().undo(TAB)).toBe(true);
    expect(fields()).toHaveLength(0);
  });
});

describe('the form builder keys', () => {
  const unrelated: Annot = {
    id: 'a-rect',
    page: 1,
    type: 'rect',
    color: '#000000',
    opacity: 1,
    x: 0,
    y: 0,
    w: 9,
    h: 9,
    strokeWidth: 1,
  };

  it('deletes fields of two pages in one undo step and leaves other markups', () => {
    const [a, b, c] = [field(1, 10, 10), field(1, 10, 60), field(2, 10, 10)];
    store().setAll(TAB, [unrelated, a, b, c]);
    // A markup in the one selection is never deleted by the builder.
    store().setSelection(TAB, [unrelated.id, a.id, b.id, c.id]);
    const press = key('Delete');
    formBuilderKey(press, TAB, 1, { at: 0 });
    expect(press.preventDefault).toHaveBeenCalled();
    expect(store().annots[TAB]).toEqual([unrelated]);
    expect(store().isAnnotsDirty(TAB)).toBe(true);
    store().undo(TAB);
    expect(fields()).toHaveLength(3);
  });

  it('pastes each time 12 pt from the copied fields, and nudges a run in one step', () => {
    const a = field(1, 10, 10);
    store().setAll(TAB, [a]);
    store().setSelection(TAB, [a.id]);
    formBuilderKey(key('c', { ctrlKey: true }), TAB, 1, { at: 0 });
    formBuilderKey(key('v', { ctrlKey: true }), TAB, 2, { at: 0 });
    formBuilderKey(key('v', { ctrlKey: true }), TAB, 2, { at: 0 });
    const copies = fields().slice(1);
    expect(copies.map((f) => [f.page, f.x, f.y])).toEqual([
      [2, 22, 22],
      [2, 22, 22],
    ]);
    expect(new Set(copies.map((f) => f.name)).size).toBe(2);

    store().setSelection(TAB, [a.id]);
    const nudge = { at: -Infinity };
    formBuilderKey(key('ArrowRight'), TAB, 1, nudge);
    formBuilderKey(key('ArrowDown', { shiftKey: true }), TAB, 1, nudge);
    expect(fields()[0]).toMatchObject({ x: 11, y: 20 });
    store().undo(TAB);
    expect(fields()[0]).toMatchObject({ x: 10, y: 10 });
  });

  it('leaves keys typed without a selection or clipboard to the page', () => {
    store().setAll(TAB, [unrelated]);
    const press = key('Delete');
    formBuilderKey(press, TAB, 1, { at: 0 });
    expect(press.preventDefault).not.toHaveBeenCalled();
    expect(store().annots[TAB]).toEqual([unrelated]);
  });
});
