import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFormField } from '../../canvas/forms/fieldFactories';
import type { FormFieldAnnot } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { resetStores } from '../../testing/openedTab';
import {
  alignFields,
  alignPatches,
  editFieldProperty,
  reorderTabs,
  tabOrderFields,
} from './fieldEdits';

const TAB = 't1';
const SIGNER = { name: 'Signer 1', color: '#3b82f6' };
const store = () => useAnnotStore.getState();
const at = (x: number, y: number, w = 10, page = 1): FormFieldAnnot => ({
  ...makeFormField('text', page, { x, y, w, h: 10 }, SIGNER, null),
  label: `f${x}-${y}`,
});
const fields = () => (store().annots[TAB] ?? []) as FormFieldAnnot[];

beforeEach(() => {
  resetStores();
  vi.useRealTimers();
});

describe('alignment', () => {
  it('distributes the middle field so both gaps are equal, and matches the first field in list order', () => {
    const list = [at(0, 0), at(50, 5, 20), at(100, 9)];
    expect([...alignPatches(list, 'hdistribute').values()]).toEqual([
      { x: 0 },
      { x: 45 },
      { x: 100 },
    ]);
    expect(alignPatches(list.slice(0, 2), 'vdistribute').size).toBe(0);
    expect([...alignPatches([list[1]!, list[0]!], 'width').values()]).toEqual([
      { w: 20 },
      { w: 20 },
    ]);
    expect([...alignPatches(list, 'hcenter').values()].map((p) => p.x)).toEqual([50, 45, 50]);
  });

  it('is one undo step that marks the tab unsaved, even when nothing moves', () => {
    const list = [at(0, 0), at(0, 30, 10, 2)];
    store().setAll(TAB, list);
    alignFields(TAB, list, 'left');
    expect(store().isAnnotsDirty(TAB)).toBe(true);
    alignFields(TAB, fields(), 'top');
    expect(fields().map((f) => f.y)).toEqual([0, 0]);
    store().undo(TAB);
    expect(fields().map((f) => f.y)).toEqual([0, 30]);
  });
});

describe('tab order', () => {
  it('lists in 12 pt rows, then moves a row and numbers every field in one undo step', () => {
    const [a, b, c, d] = [at(50, 101), at(10, 96), at(10, 105), at(10, 10, 10, 2)];
    store().setAll(TAB, [d, a, b, c]);
    expect(tabOrderFields(fields()).map((f) => f.id)).toEqual([b.id, a.id, c.id, d.id]);
    reorderTabs(TAB, 2, 0);
    expect(tabOrderFields(fields()).map((f) => [f.id, f.tabOrder])).toEqual([
      [c.id, 0],
      [b.id, 1],
      [a.id, 2],
      [d.id, 3],
    ]);
    store().undo(TAB);
    expect(fields().every((f) => f.tabOrder === undefined)).toBe(true);
    reorderTabs(TAB, 1, 1);
    expect(store().isAnnotsDirty(TAB)).toBe(false);
  });
});

describe('property edits', () => {
  it('take one undo step per burst, mark the tab unsaved and remove cleared values', () => {
    vi.useFakeTimers();
    const field = { ...at(0, 0), format: 'email' as const };
    store().setAll(TAB, [field]);
    for (const label of ['S', 'Si', 'Sit', 'Site']) {
      editFieldProperty(TAB, field.id, 'label', { label });
      vi.advanceTimersByTime(200);
    }
    expect(store().isAnnotsDirty(TAB)).toBe(true);
    vi.advanceTimersByTime(2000);
    editFieldProperty(TAB, field.id, 'format', { format: undefined });
    expect(fields()[0]).not.toHaveProperty('format');
    store().undo(TAB);
    expect(fields()[0]).toMatchObject({ label: 'Site', format: 'email' });
    store().undo(TAB);
    expect(fields()[0]!.label).toBe(field.label);
    expect(store().isAnnotsDirty(TAB)).toBe(false);
  });
});
