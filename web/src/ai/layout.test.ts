import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Annot, FormFieldAnnot, TextAnnot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';
import { fakeDisk, openTab, resetStores } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { undo } from '../document/operations';
import { buildFormFields, contrastTextColor, placeTextBlocks } from './layout';

const PATH = '/jobs/blank.pdf';
const markups = (tabId: string) => useAnnotStore.getState().annots[tabId] ?? [];
const boxes = (annots: readonly Annot[]) =>
  annots.map((a) => {
    const box = a as FormFieldAnnot;
    return [box.x, box.y, box.w, box.h].map((n) => Math.round(n * 10) / 10);
  });

async function blankTab(pages = 1): Promise<string> {
  fakeDisk({ [PATH]: await makePdf({ pages: Array.from({ length: pages }, () => [612, 792]) }) });
  return openTab(PATH);
}

const textBox = (page: number, y: number, h: number): Annot => ({
  id: `a-${y}`,
  page,
  color: '#111827',
  opacity: 1,
  type: 'text',
  x: 56,
  y,
  w: 100,
  h,
  text: 'above',
  fontSize: 11,
});

beforeEach(() => {
  resetStores();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('contrastTextColor', () => {
  it.each([
    ['#1e3a5f', '#ffffff'],
    ['#ffc53d', '#111827'],
    ['FFC53D', '#111827'],
    ['red', '#ffffff'],
  ])('%s gives %s', (color, text) => expect(contrastTextColor(color)).toBe(text));
});

describe('placeTextBlocks', () => {
  it('starts at the top margin of an empty page and 24 below the lowest markup otherwise', async () => {
    const tabId = await blankTab();
    await placeTextBlocks(tabId, 1, [{ text: 'First' }]);
    expect((markups(tabId)[0] as TextAnnot).y).toBe(56);

    resetStores();
    const other = await blankTab();
    useAnnotStore.getState().setAll(other, [textBox(1, 260, 40)]);
    await placeTextBlocks(other, 1, [{ text: 'Below' }]);
    expect((markups(other)[1] as TextAnnot).y).toBe(324);
  });

  it('counts dividers and banners as one block each and skips empty ones', async () => {
    const tabId = await blankTab();
    const mixed = await placeTextBlocks(tabId, 1, [
      { style: 'divider' },
      { style: 'body', text: '   ' },
      { style: 'heading', text: 'Scope' },
    ]);
    expect([mixed.placed, mixed.ids.length]).toEqual([2, 2]);
    const banner = await placeTextBlocks(tabId, 1, [{ style: 'banner', text: 'SAFETY' }]);
    expect([banner.placed, banner.ids.length]).toEqual([1, 2]);
    const [bar, text] = markups(tabId).slice(-2) as [Annot & { fill: string }, TextAnnot];
    expect([bar.type, bar.fill, text.color]).toEqual(['rect', '#1e3a5f', '#ffffff']);
  });

  it('makes centred and right-aligned lines as wide as their text', async () => {
    const tabId = await blankTab();
    await placeTextBlocks(tabId, 1, [
      { text: 'Centred', align: 'center' },
      { text: 'Right', align: 'right' },
    ]);
    const [centred, right] = markups(tabId) as [TextAnnot, TextAnnot];
    expect(centred.w).toBeLessThan(200);
    expect(centred.x + centred.w / 2).toBeCloseTo(306);
    expect(right.x + right.w).toBeCloseTo(612 - 56);
  });

  it('moves a block that does not fit to a new page, as one undo step with its markups', async () => {
    const tabId = await blankTab();
    useAnnotStore.getState().setAll(tabId, [textBox(1, 600, 100)]);
    const tall = Array.from({ length: 40 }, (_, i) => `Line ${i} of a long paragraph.`).join('\n');
    const result = await placeTextBlocks(tabId, 1, [{ text: tall }]);
    expect(result.lastPage).toBe(2);
    expect(useDocStore.getState().docs[tabId]!.pageCount).toBe(2);
    const placed = markups(tabId).find((a) => a.id === result.ids[0]) as TextAnnot;
    expect([placed.page, placed.y]).toEqual([2, 56]);

    await undo(tabId);
    expect(useDocStore.getState().docs[tabId]!.pageCount).toBe(1);
    expect(markups(tabId).map((a) => a.id)).toEqual(['a-600']);
  });

  it('keeps a markup drawn while the layout waits for its new page a step of its own', async () => {
    const tabId = await blankTab();
    useAnnotStore.getState().setAll(tabId, [textBox(1, 600, 100)]);
    const tall = Array.from({ length: 40 }, (_, i) => `Line ${i} of a long paragraph.`).join('\n');
    const placing = placeTextBlocks(tabId, 1, [{ text: tall }]);
    // The layout now waits for the page insert; the user draws meanwhile.
    useAnnotStore.getState().addAnnot(tabId, textBox(1, 100, 30));
    const result = await placing;
    expect(markups(tabId).map((a) => a.id)).toEqual(['a-600', 'a-100', result.ids[0]]);

    await undo(tabId);
    expect(useDocStore.getState().docs[tabId]!.pageCount).toBe(1);
    expect(markups(tabId).map((a) => a.id)).toEqual(['a-600', 'a-100']);
    await undo(tabId);
    expect(markups(tabId).map((a) => a.id)).toEqual(['a-600']);
  });
});

describe('buildFormFields', () => {
  it('lays out the worked example', async () => {
    const tabId = await blankTab();
    const result = await buildFormFields(tabId, 1, [
      { label: 'First Name', kind: 'text', width: 'half' },
      { label: 'Last Name', kind: 'text', width: 'half' },
      { label: 'Email', kind: 'text' },
      { label: 'Notes', kind: 'textarea' },
      { label: 'I agree', kind: 'checkbox', required: true },
      { label: 'Signature', kind: 'signature' },
    ]);
    expect(result.placed).toBe(6);
    expect(boxes(markups(tabId))).toEqual([
      [56, 104, 240, 24],
      [316, 104, 240, 24],
      [56, 160, 500, 24],
      [56, 216, 500, 72],
      [56, 320, 16, 16],
      [56, 368, 240, 44],
    ]);
    const first = markups(tabId)[0] as FormFieldAnnot;
    expect([first.name, first.showLabel, first.signer]).toEqual(['first_name', true, 'Signer 1']);
  });

  it('flows eight text areas onto a new page after six', async () => {
    const tabId = await blankTab();
    const areas = Array.from({ length: 8 }, (_, i) => ({ label: `Area ${i}`, kind: 'textarea' }));
    const result = await buildFormFields(tabId, 1, areas);
    const placed = markups(tabId) as FormFieldAnnot[];
    expect(placed.map((f) => [f.page, f.y])).toEqual([
      [1, 104],
      [1, 208],
      [1, 312],
      [1, 416],
      [1, 520],
      [1, 624],
      [2, 84],
      [2, 188],
    ]);
    expect(result.lastPage).toBe(2);
  });

  it.each([
    [{ label: 'Pick', kind: 'radio', options: ['a', 'b', 'c'] }, 70, ['a', 'b', 'c']],
    [{ label: 'Pick', kind: 'radio' }, 48, ['Option 1', 'Option 2']],
    [{ label: 'Pick', kind: 'dropdown', options: [' ', ''] }, 24, ['Option 1', 'Option 2']],
  ])('sizes %o %i high with its options', async (field, height, options) => {
    const tabId = await blankTab();
    await buildFormFields(tabId, 1, [field]);
    const placed = markups(tabId)[0] as FormFieldAnnot;
    expect([placed.h, placed.options]).toEqual([height, options]);
  });

  it('begins on a new page when the markups already reach the bottom', async () => {
    const tabId = await blankTab();
    useAnnotStore.getState().setAll(tabId, [textBox(1, 650, 50)]);
    await buildFormFields(tabId, 1, [{ label: 'Name', kind: 'text' }]);
    const field = markups(tabId)[1] as FormFieldAnnot;
    expect([field.page, field.y]).toEqual([2, 84]);
  });

  it('puts a title first in the ids without counting it', async () => {
    const tabId = await blankTab();
    const result = await buildFormFields(tabId, 1, [{ label: 'Name', kind: 'text' }], {
      title: 'Sign-in',
    });
    expect(result.placed).toBe(1);
    expect(markups(tabId)[0]).toMatchObject({ type: 'text', text: 'Sign-in', y: 90, h: 26 });
    expect((markups(tabId)[1] as FormFieldAnnot).y).toBe(90 + 34 + 14);
  });
});
