import { PDFDocument } from '@cantoo/pdf-lib';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { undo } from '../document/operations';
import { getPdf } from '../document/registry';
import type { Annot, FormFieldAnnot } from '../markup';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore } from '../stores/docStore';
import { fakeDisk, openTab, resetStores } from '../testing/openedTab';
import { makePdf } from '../testing/pdfFixtures';
import { executeAiTool, placeOnPage, type AiToolResult } from './toolExecutor';

const { answers } = vi.hoisted(() => ({ answers: [] as boolean[] }));
vi.mock('../native/dialog', async (original) => ({
  ...(await original<typeof import('../native/dialog')>()),
  ask: vi.fn(() => Promise.resolve(answers.shift() ?? false)),
}));

const PATH = '/jobs/estimate.pdf';
const POSITIONS = 'tl, tc, tr, cl, c, cr, bl, bc, br';

/** Three letter pages of text, with a native text field and checkbox on page 1. */
async function estimatePdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.load(
    await makePdf({
      pages: [
        [612, 792],
        [612, 792],
        [792, 612],
      ],
      text: 'Estimate for the garage roof, page',
    }),
  );
  const form = doc.getForm();
  const page = doc.getPage(0);
  form.createTextField('Customer').addToPage(page, { x: 100, y: 650, width: 200, height: 20 });
  form.createCheckBox('Paid').addToPage(page, { x: 100, y: 600, width: 14, height: 14 });
  return doc.save();
}

let tabId: string;
const view = () => useDocStore.getState().docs[tabId]!;
const markups = () => useAnnotStore.getState().annots[tabId] ?? [];
const call = (name: string, input: Record<string, unknown> = {}) =>
  executeAiTool(tabId, name, input);
const pageSizes = () => view().pageSizes.map((s) => `${s.width}x${s.height}`);

beforeEach(async () => {
  resetStores();
  answers.length = 0;
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  fakeDisk({ [PATH]: await estimatePdf() });
  tabId = await openTab(PATH);
});

describe('placeOnPage', () => {
  it.each([
    ['tl', [28, 28]],
    ['br', [484, 724]],
    ['cr', [484, 376]],
    ['bc', [256, 724]],
    ['c', [256, 376]],
    ['zz', [256, 376]],
  ])('puts a 100 × 40 box at %s', (code, corner) =>
    expect(placeOnPage(code, 612, 792, 100, 40)).toEqual(corner),
  );
});

describe('executeAiTool refusals change nothing', () => {
  it.each<[string, string, Record<string, unknown>]>([
    [
      'rotate_pages',
      'Invalid page number(s): 0, 4, 4 — the document has 3 pages',
      { pages: [0, 4, 4], degrees: 90 },
    ],
    ['goto_page', 'Invalid page number(s): 2 — the document has 3 pages', { page: '2' }],
    [
      'rotate_pages',
      'Unknown degrees: 45 — degrees must be one of 90, 180, 270',
      { pages: [1], degrees: 45 },
    ],
    [
      'apply_stamp',
      `Unknown position: zz — position must be one of ${POSITIONS}`,
      { stamp_text: 'void', page: 1, position: 'zz' },
    ],
    [
      'add_text_box',
      `Unknown position: zz — position must be one of ${POSITIONS}`,
      { page: 1, text: 'Call first', position: 'zz' },
    ],
    [
      'apply_stamp',
      `Unknown position: (none) — position must be one of ${POSITIONS}`,
      { stamp_text: 'void', page: 1 },
    ],
    [
      'add_text_blocks',
      'Unknown block style: fancy — blocks[1].style must be one of title, heading, body, small, banner, divider',
      { page: 1, blocks: [{ text: 'a' }, { text: 'b', style: 'fancy' }] },
    ],
    [
      'build_form',
      'Unknown field width: third — fields[0].width must be one of full, half',
      { page: 1, fields: [{ label: 'A', kind: 'text', width: 'third' }] },
    ],
    [
      'build_form',
      'Unknown field kind: (none) — fields[0].kind must be one of text, textarea, checkbox, radio, dropdown, date, signature, initials',
      { page: 1, fields: [{ label: 'A' }] },
    ],
    [
      'reorder_pages',
      'new_order must contain each of the 3 page numbers exactly once',
      { new_order: [1, 1, 2] },
    ],
    [
      'reorder_pages',
      'Invalid page number(s): 5 — the document has 3 pages',
      { new_order: [1, 2, 5] },
    ],
    ['add_text_blocks', 'blocks must not be empty', { page: 1, blocks: [] }],
    [
      'add_text_blocks',
      'blocks[0].color must be a colour like #1e3a5f',
      { page: 1, blocks: [{ text: 'x', color: 'red' }] },
    ],
    [
      'add_text_blocks',
      'blocks holds at most 60 items',
      { page: 1, blocks: Array(61).fill({ text: 'x' }) },
    ],
    ['build_form', 'fields must not be empty', { page: 1, fields: [] }],
    [
      'build_form',
      'Unknown field kind: slider — fields[1].kind must be one of text, textarea, checkbox, radio, dropdown, date, signature, initials',
      {
        page: 1,
        fields: [
          { label: 'A', kind: 'text' },
          { label: 'B', kind: 'slider' },
        ],
      },
    ],
    ['place_text', 'x must be a number', { page: 1, x: 'left', y: 10, text: 'x' }],
    ['fill_form_fields', 'fields must not be empty', { fields: [] }],
    [
      'fill_form_fields',
      'fields[0].value must be text or true/false',
      { fields: [{ name: 'Customer', value: 5 }] },
    ],
    ['delete_annotations', 'None of those ids exist.', { ids: ['a-none'] }],
    ['format_disk', 'Unknown tool: format_disk', {}],
  ])('%s: %s', async (name, text, input) => {
    const before = { pages: pageSizes(), markups: markups(), values: view().formValues };
    expect(await call(name, input)).toEqual({ result: text, isError: true });
    expect({ pages: pageSizes(), markups: markups(), values: view().formValues }).toEqual(before);
  });

  it('answers "No document open" for a tab without a document', async () => {
    expect(await executeAiTool('tab-gone', 'get_document_info', {})).toEqual({
      result: 'No document open',
      isError: true,
    });
  });

  it('reports a deletion the document refuses instead of claiming it', async () => {
    answers.push(true);
    const result = await call('delete_pages', { pages: [1, 2, 3] });
    expect(result).toEqual({
      result: 'Nothing was changed: A document must keep at least one page',
      isError: true,
    });
    expect(view().pageCount).toBe(3);
  });
});

describe('executeAiTool on a three-page estimate', () => {
  it('reads the document: info, fields and markups', async () => {
    expect(JSON.parse((await call('get_document_info')).result)).toEqual({
      page_count: 3,
      file_size_bytes: view().fileSize,
      has_text_layer: true,
      page_sizes_pts: { page_1: '612x792', page_2: '612x792', page_3: '792x612' },
    });
    expect(JSON.parse((await call('list_form_fields')).result)).toEqual([
      {
        name: 'Customer',
        kind: 'text',
        page: 1,
        native: true,
        value: null,
        x: 100,
        y: 122,
        w: 201,
        h: 21,
      },
      {
        name: 'Paid',
        kind: 'checkbox',
        page: 1,
        native: true,
        value: null,
        x: 100,
        y: 178,
        w: 15,
        h: 15,
      },
    ]);
    expect((await call('list_annotations')).result).toBe('No markups on the document.');
    expect(await call('goto_page', { page: 2 })).toEqual({ result: 'Viewer scrolled to page 2' });
    expect(view().scrollRequest?.page).toBe(2);
  });

  it('stamps, adds and places text, each one undo step', async () => {
    const stamp = await call('apply_stamp', { stamp_text: 'approved', page: 1, position: 'br' });
    expect(stamp).toEqual({
      result: 'Stamped APPROVED on page 1',
      applied: 'Stamped APPROVED on page 1',
      undoable: true,
    });
    expect(markups()[0]).toMatchObject({
      type: 'stamp',
      label: 'APPROVED',
      color: '#46a758',
      x: 456.8,
      y: 724,
      w: 127.2,
      h: 40,
    });

    await call('add_text_box', { page: 2, text: 'x'.repeat(100), position: 'tl' });
    expect(markups()[1]).toMatchObject({ page: 2, x: 28, y: 28, w: 260, fontSize: 14 });
    expect((markups()[1] as { h: number }).h).toBeCloseTo(62.6);

    const placed = await call('place_text', { page: 1, x: 9999, y: -5, text: 'Garage', size: 30 });
    const record = markups()[2] as Annot & { x: number; y: number; w: number; fontSize: number };
    expect([record.fontSize, record.y, record.x + record.w]).toEqual([24, 0, 612]);
    expect(placed.result).toBe(
      `Placed "Garage" on page 1 at (${Math.round(record.x)}, 0). Annotation id ${record.id} — pass it to delete_annotations if it needs to move.`,
    );
    expect(pickedMarkup(useAnnotStore.getState(), tabId)).toBeNull();

    await undo(tabId);
    expect(markups()).toHaveLength(2);
    const listed = JSON.parse((await call('list_annotations', { page: 1 })).result) as unknown[];
    expect(listed).toEqual([{ id: markups()[0]!.id, type: 'stamp', page: 1, text: 'APPROVED' }]);
    const removed = await call('delete_annotations', { ids: [markups()[0]!.id, 'a-none'] });
    expect(removed).toEqual({
      result: 'Removed 1 markup',
      applied: 'Removed 1 markup',
      undoable: true,
    });
    expect(markups()).toHaveLength(1);
  });

  it('writes text blocks and builds a form with the ids to take them back', async () => {
    const blocks = await call('add_text_blocks', {
      page: 2,
      blocks: [{ text: 'Scope of work', style: 'title' }, { style: 'divider' }],
    });
    const ids = markups().map((a) => a.id);
    expect(blocks).toEqual({
      result: `Wrote 2 text blocks on page 2. Created annotation ids: ${ids.join(', ')}. To remove or redo THIS content, pass exactly these ids to delete_annotations.`,
      applied: 'Wrote 2 text blocks on page 2',
      undoable: true,
    });
    const form = await call('build_form', {
      page: 1,
      title: 'Sign-off',
      fields: [
        { label: 'First Name', kind: 'text', width: 'half' },
        { label: 'Agree', kind: 'checkbox' },
      ],
    });
    expect(form.applied).toBe('Built form: 2 fields on page 1');
    expect(form.result).toContain('(e.g. "First Name" → first_name)');
    const fields = markups().filter((a): a is FormFieldAnnot => a.type === 'formfield');
    expect(fields.map((f) => f.name)).toEqual(['first_name', 'agree']);
  });

  it('fills markup and native fields by name or label in any case', async () => {
    await call('build_form', {
      page: 1,
      fields: [
        { label: 'Job Number', kind: 'text' },
        { label: 'Done', kind: 'checkbox' },
      ],
    });
    const result = await call('fill_form_fields', {
      fields: [
        { name: 'job number', value: 'J-1042' },
        { name: ' DONE ', value: ' x ' },
        { name: 'paid', value: 'no' },
        { name: 'CUSTOMER', value: 'Ruth Okafor' },
        { name: 'Colour', value: 'red' },
      ],
    });
    expect(view().formValues).toEqual({
      job_number: 'J-1042',
      done: true,
      Paid: false,
      Customer: 'Ruth Okafor',
    });
    expect(result).toEqual({
      result:
        'Filled 4 form fields: job_number, done, Paid, Customer. NOT matched (check list_form_fields): Colour. Values are visible now and bake into the PDF on save.',
      applied: 'Filled 4 form fields',
      undoable: true,
    });
    expect(useAppStore.getState().tabs[0]!.dirty).toBe(true);
    expect(
      (await call('fill_form_fields', { fields: [{ name: 'nope', value: 'x' }] })).result,
    ).toBe(
      'No matching fields for: nope. Fields on this document: job_number, done, Customer, Paid',
    );
  });

  it('edits pages: rotate, insert, reorder, extract, and delete only after a yes', async () => {
    const cases: [string, Record<string, unknown>, AiToolResult, string[]][] = [
      [
        'rotate_pages',
        { pages: [2, 3], degrees: 270 },
        {
          result: 'Rotated pages 2, 3 (270°)',
          applied: 'Rotated pages 2, 3 (270°)',
          undoable: true,
        },
        ['612x792', '792x612', '612x792'],
      ],
      [
        'insert_blank_page',
        { after_page: 1 },
        {
          result: 'Inserted blank page after page 1',
          applied: 'Inserted blank page after page 1',
          undoable: true,
        },
        ['612x792', '612x792', '792x612', '612x792'],
      ],
      [
        'reorder_pages',
        { new_order: [4, 3, 2, 1] },
        { result: 'Pages reordered', applied: 'Reordered pages', undoable: true },
        ['612x792', '792x612', '612x792', '612x792'],
      ],
      [
        'delete_pages',
        { pages: [1] },
        { result: 'The user declined the deletion.' },
        ['612x792', '792x612', '612x792', '612x792'],
      ],
    ];
    for (const [name, input, result, sizes] of cases) {
      expect(await call(name, input)).toEqual(result);
      expect(pageSizes()).toEqual(sizes);
    }
    answers.push(true);
    expect(await call('delete_pages', { pages: [1, 2] })).toEqual({
      result: 'Deleted pages 1, 2',
      applied: 'Deleted pages 1, 2',
      undoable: true,
    });
    expect(view().pageCount).toBe(2);

    const extracted = await call('extract_pages', { pages: [2], suggested_filename: 'Cover.PDF' });
    expect(extracted).toEqual({
      result: 'Extracted 1 page to a new tab named "Cover.pdf" (unsaved)',
      applied: 'Extracted 1 page to a new tab',
      undoable: false,
    });
    await vi.waitFor(() =>
      expect(useAppStore.getState().tabs.map((t) => t.name)).toContain('Cover.pdf'),
    );
    expect(getPdf(tabId)!.numPages).toBe(2);
  });

  it('says when a page has no printed boxes to detect', async () => {
    expect(await call('detect_form_fields', { page: 2 })).toEqual({
      result:
        "No empty printed input boxes found on that page. If the page is a scanned image the boxes can't be detected; the user can place fields by hand in the Forms panel.",
    });
  });
});
