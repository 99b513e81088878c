import { describe, expect, it } from 'vitest';
import type { FormWidget } from '../document/forms/formWidgets';
import type { FormFieldAnnot } from '../markup';
import { fillEntries } from './fillEntries';

const widget = (name: string, kind: FormWidget['kind'] = 'text'): FormWidget => ({
  name,
  kind,
  rect: { x: 10, y: 10, w: 100, h: 20 },
  multiline: false,
  readOnly: true,
  initial: 'from file',
});

const built = (patch: Partial<FormFieldAnnot>): FormFieldAnnot => ({
  id: 'a-1',
  page: 1,
  color: '#3b82f6',
  opacity: 1,
  type: 'formfield',
  kind: 'text',
  name: 'field',
  x: 50,
  y: 60,
  w: 200,
  h: 24,
  ...patch,
});

describe('fillEntries', () => {
  it('shows a widget and a built field of one name as one input at the built box', () => {
    const entries = fillEntries(
      [widget('customer')],
      [built({ label: 'Customer', required: true, format: 'email' })],
    );
    expect(entries).toEqual([
      expect.objectContaining({
        name: 'customer',
        rect: { x: 50, y: 60, w: 200, h: 24 },
        readOnly: true,
        initial: 'from file',
        required: true,
        format: 'email',
      }),
    ]);
  });

  it.each<[Partial<FormFieldAnnot>, object]>([
    [{ kind: 'textarea' }, { kind: 'text', multiline: true }],
    [
      { kind: 'text', h: 41 },
      { kind: 'text', multiline: true },
    ],
    [
      { kind: 'text', h: 40 },
      { kind: 'text', multiline: false },
    ],
    [{ kind: 'phone' }, { kind: 'phone', format: 'phone' }],
    [{ kind: 'number' }, { kind: 'number', format: 'number' }],
    [{ kind: 'checkbox' }, { kind: 'checkbox', initial: false }],
    [{ kind: 'radio', options: ['Yes', 'No'] }, { radioOptions: ['Yes', 'No'] }],
    [{ kind: 'dropdown' }, { options: [], initial: '' }],
  ])('makes a built %j an input %j', (patch, expected) => {
    expect(fillEntries([], [built(patch)])[0]).toMatchObject(expected);
  });

  it('keeps native widgets first and every built field of a shared name', () => {
    const entries = fillEntries(
      [widget('paid', 'checkbox')],
      [built({ id: 'a-2', label: 'Total' }), built({ id: 'a-3', label: 'Total', y: 300 })],
    );
    expect(entries.map((e) => [e.name, e.rect.y])).toEqual([
      ['paid', 10],
      ['total', 60],
      ['total', 300],
    ]);
  });
});
