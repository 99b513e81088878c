// Carries out the assistant's tool calls on a tab through the same document
// functions the window uses, so what it does is drawn, saved and undone like
// the user's own edits. Inputs are untrusted (the document's text can steer
// the model): each is checked before anything changes, and a bad call changes
// nothing and says why.

import { counted, errorText } from '../document/names';
import {
  deletePages,
  extractPagesBytes,
  insertBlankAfter,
  reorderPages,
  rotatePages,
} from '../document/operations';
import { openPdfBytes } from '../document/open';
import { getPageText, getPdf } from '../document/registry';
import { fieldNameOf, newAnnotId, type Annot, type FormFieldAnnot } from '../markup';
import { ask } from '../native';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { useDocStore, type FormValue } from '../stores/docStore';
import { aiPageSize, buildFormFields, placeTextBlocks } from './layout';
import { detectFormFields } from '../canvas/forms/detectFormFields';
import { AI_TOOLS } from './tools';
import {
  checkBlocks,
  checkFields,
  InputError,
  listProblem,
  numberList,
  textLike,
  textOf,
  type SchemaNode,
} from './toolInputs';

export interface AiToolResult {
  result: string;
  isError?: boolean;
  /** One line describing a change the tool made to the document. */
  applied?: string;
  /** With `applied`: whether Ctrl+Z in the tab takes the change back. */
  undoable?: boolean;
}

export type AiToolExecutor = (
  tabId: string,
  name: string,
  input: Record<string, unknown>,
) => Promise<AiToolResult>;

type Input = Record<string, unknown>;
type Tool = (tabId: string, input: Input) => Promise<AiToolResult>;

const SCHEMAS: ReadonlyMap<string, SchemaNode> = new Map(
  AI_TOOLS.map((tool) => [tool.name, tool.input_schema as SchemaNode]),
);

// Changes that are no step of the tab's history: an extract opens a new tab, which closing takes back.
// Everything else a tool applies (page edits, markups, form fills) is one undo step of the tab.
const OUTSIDE_HISTORY: ReadonlySet<string> = new Set(['extract_pages']);

export const AI_STAMP_COLORS: Readonly<Record<string, string>> = {
  APPROVED: '#46a758',
  COMPLETED: '#46a758',
  PAID: '#46a758',
  RECEIVED: '#3b82f6',
  REVISED: '#3b82f6',
  DRAFT: '#6b7280',
  VOID: '#e5484d',
  CONFIDENTIAL: '#e5484d',
};

const POSITION_MARGIN = 28;
const CHECKED_WORDS = new Set(['true', 'yes', 'x', 'on', 'checked', '1']);

const refusal = (result: string): AiToolResult => ({ result, isError: true });
const done = (text: string): AiToolResult => ({ result: text, applied: text });
const view = (tabId: string) => useDocStore.getState().docs[tabId];
const markupsOf = (tabId: string) => useAnnotStore.getState().annots[tabId] ?? [];

/** Null when every page number names a page of the tab; else why not. */
export function checkPageNumbers(tabId: string, pages: readonly unknown[]): string | null {
  const state = view(tabId);
  if (!state) return 'No document open';
  const bad = pages.filter(
    (n) => typeof n !== 'number' || !Number.isInteger(n) || n < 1 || n > state.pageCount,
  );
  if (bad.length === 0) return null;
  return `Invalid page number(s): ${bad.map(String).join(', ')} — the document has ${state.pageCount} pages`;
}

/** The top-left corner of a box at a position code such as "tl", "cr" or "c". */
export function placeOnPage(
  position: string,
  pageWidth: number,
  pageHeight: number,
  boxWidth: number,
  boxHeight: number,
): [number, number] {
  const along = (key: string | undefined, page: number, box: number, low: string, high: string) =>
    key === low ? POSITION_MARGIN : key === high ? page - box - POSITION_MARGIN : (page - box) / 2;
  const [vertical, horizontal] = position.length === 1 ? ['c', 'c'] : [position[0], position[1]];
  return [
    along(horizontal, pageWidth, boxWidth, 'l', 'r'),
    along(vertical, pageHeight, boxHeight, 't', 'b'),
  ];
}

/** A page edit that the document refused or could not make is an error for the model. */
function pageEdit(refused: string | null, text: string): AiToolResult {
  return refused ? refusal(`Nothing was changed: ${refused}`) : done(text);
}

/** One page named by a field of the input, checked. */
function withPage(
  field: string,
  tool: (tabId: string, input: Input, page: number) => Promise<AiToolResult>,
): Tool {
  return (tabId, input) => {
    const page = input[field];
    const bad = checkPageNumbers(tabId, [page]);
    return bad ? Promise.resolve(refusal(bad)) : tool(tabId, input, page as number);
  };
}

/** A list of pages named by a field of the input, checked. */
function withPages(
  field: string,
  tool: (tabId: string, input: Input, pages: number[]) => Promise<AiToolResult>,
): Tool {
  return (tabId, input) => {
    const pages = numberList(input[field], field);
    const bad = checkPageNumbers(tabId, pages);
    return bad ? Promise.resolve(refusal(bad)) : tool(tabId, input, pages as number[]);
  };
}

/** Adds one markup as its own undo step, then shows its page without a selection. */
function addSingle(tabId: string, annot: Annot): void {
  const store = useAnnotStore.getState();
  store.addAnnot(tabId, annot);
  store.setSelected(tabId, null);
  useDocStore.getState().requestScroll(tabId, annot.page);
}

const pageSpan = (first: number, last: number) =>
  last > first ? `s ${first}–${last}` : ` ${first}`;

interface ListedField {
  name: string;
  kind: string;
  page: number;
  label?: string | null;
  required?: boolean;
  native?: true;
  value: FormValue | null;
  x?: number;
  y?: number;
  w?: number;
  h?: number;
}

interface NativeFieldObject {
  type?: string;
  page?: number;
  rect?: unknown;
  /** Set on a field that holds its widgets as kids. */
  kidIds?: unknown;
}

/** Each native field's first widget, by field name. */
async function nativeFields(tabId: string): Promise<Map<string, NativeFieldObject>> {
  const objects = (await getPdf(tabId)?.getFieldObjects()) as Record<
    string,
    NativeFieldObject[]
  > | null;
  const fields = new Map<string, NativeFieldObject>();
  for (const [name, list] of Object.entries(objects ?? {})) {
    const widget = list.find((object) => !object.kidIds) ?? list[0];
    if (widget) fields.set(name, widget);
  }
  return fields;
}

const formFieldsOf = (tabId: string) =>
  markupsOf(tabId).filter((annot): annot is FormFieldAnnot => annot.type === 'formfield');

const TOOLS: Readonly<Record<string, Tool>> = {
  async get_document_info(tabId) {
    const state = view(tabId)!;
    let textLength = 0;
    for (let page = 1; page <= Math.min(3, state.pageCount); page++) {
      textLength += (await getPageText(tabId, page)).length;
    }
    const sizes: Record<string, string> = {};
    for (let page = 1; page <= Math.min(5, state.pageCount); page++) {
      const { w, h } = aiPageSize(tabId, page);
      sizes[`page_${page}`] = `${Math.round(w)}x${Math.round(h)}`;
    }
    return {
      result: JSON.stringify({
        page_count: state.pageCount,
        file_size_bytes: state.fileSize,
        has_text_layer: textLength > 60,
        page_sizes_pts: sizes,
      }),
    };
  },

  goto_page: withPage('page', (tabId, _, page) => {
    useDocStore.getState().requestScroll(tabId, page);
    return Promise.resolve({ result: `Viewer scrolled to page ${page}` });
  }),

  rotate_pages: withPages('pages', async (tabId, input, pages) => {
    const degrees = input.degrees as 90 | 180 | 270;
    const refused = await rotatePages(tabId, pages, degrees === 270 ? -90 : degrees);
    return pageEdit(
      refused,
      `Rotated page${pages.length > 1 ? 's' : ''} ${pages.join(', ')} (${degrees}°)`,
    );
  }),

  delete_pages: withPages('pages', async (tabId, _, pages) => {
    const word = `page${pages.length > 1 ? 's' : ''}`;
    const yes = await ask(
      `Claude wants to delete ${word} ${pages.join(', ')}. Proceed? (Ctrl+Z undoes it)`,
      {
        title: 'AI action',
        kind: 'warning',
      },
    );
    if (!yes) return { result: 'The user declined the deletion.' };
    return pageEdit(await deletePages(tabId, pages), `Deleted ${word} ${pages.join(', ')}`);
  }),

  reorder_pages: withPages('new_order', async (tabId, _, order) => {
    const count = view(tabId)!.pageCount;
    if (order.length !== count || new Set(order).size !== order.length) {
      return refusal(`new_order must contain each of the ${count} page numbers exactly once`);
    }
    const refused = await reorderPages(tabId, order);
    return refused
      ? pageEdit(refused, '')
      : { result: 'Pages reordered', applied: 'Reordered pages' };
  }),

  extract_pages: withPages('pages', async (tabId, input, pages) => {
    const suggested = input.suggested_filename;
    const name =
      typeof suggested === 'string' && suggested.trim() !== ''
        ? suggested.replace(/\.pdf$/i, '')
        : 'Extract';
    await openPdfBytes(await extractPagesBytes(tabId, pages), `${name}.pdf`);
    const applied = `Extracted ${counted(pages.length, 'page')} to a new tab`;
    return { result: `${applied} named "${name}.pdf" (unsaved)`, applied };
  }),

  insert_blank_page: withPage('after_page', async (tabId, _, page) =>
    pageEdit(await insertBlankAfter(tabId, page), `Inserted blank page after page ${page}`),
  ),

  apply_stamp: withPage('page', (tabId, input, page) => {
    const label = textOf(input.stamp_text, 'stamp_text').toUpperCase().slice(0, 24);
    const position = textOf(input.position, 'position');
    const h = 40;
    const w = Math.max(80, label.length * 20 * 0.62 + 28);
    const size = aiPageSize(tabId, page);
    const [x, y] = placeOnPage(position, size.w, size.h, w, h);
    addSingle(tabId, {
      id: newAnnotId(),
      page,
      color: AI_STAMP_COLORS[label] ?? '#e5484d',
      opacity: 1,
      type: 'stamp',
      label,
      x,
      y,
      w,
      h,
    });
    return Promise.resolve(done(`Stamped ${label} on page ${page}`));
  }),

  add_text_box: withPage('page', (tabId, input, page) => {
    const text = textLike(input.text, 'text');
    const position = textOf(input.position, 'position');
    const run = text.length * 14 * 0.55;
    const w = Math.min(260, Math.max(120, run));
    const lines = Math.max(1, Math.ceil(run / w));
    const h = Math.max(30, lines * 14 * 1.3 + 8);
    const size = aiPageSize(tabId, page);
    const [x, y] = placeOnPage(position, size.w, size.h, w, h);
    addSingle(tabId, textRecord(page, text, 14, { x, y, w, h }));
    return Promise.resolve(done(`Added text on page ${page}`));
  }),

  place_text: withPage('page', (tabId, input, page) => {
    const text = textLike(input.text, 'text');
    if (typeof input.x !== 'number' || !Number.isFinite(input.x))
      throw new InputError('x must be a number');
    if (typeof input.y !== 'number' || !Number.isFinite(input.y))
      throw new InputError('y must be a number');
    const asked = Number(input.size);
    const fontSize = Math.min(24, Math.max(6, asked || 10));
    const page_ = aiPageSize(tabId, page);
    const w = Math.min(page_.w - 20, Math.max(24, text.length * fontSize * 0.55 + 6));
    const h = fontSize * 1.5 + 4;
    const x = Math.min(Math.max(input.x, 0), page_.w - w);
    const y = Math.min(Math.max(input.y, 0), page_.h - h);
    const record = textRecord(page, text, fontSize, { x, y, w, h });
    addSingle(tabId, record);
    const applied = `Placed "${text.slice(0, 30)}" on page ${page}`;
    return Promise.resolve({
      result: `${applied} at (${Math.round(x)}, ${Math.round(y)}). Annotation id ${record.id} — pass it to delete_annotations if it needs to move.`,
      applied,
    });
  }),

  add_text_blocks: withPage('page', async (tabId, input, page) => {
    const blocks = checkBlocks(input.blocks);
    if (blocks.length === 0) return refusal('blocks must not be empty');
    const { placed, lastPage, ids } = await placeTextBlocks(tabId, page, blocks);
    useDocStore.getState().requestScroll(tabId, page);
    const applied = `Wrote ${counted(placed, 'text block')} on page${pageSpan(page, lastPage)}`;
    return {
      result: `${applied}. Created annotation ids: ${ids.join(', ')}. To remove or redo THIS content, pass exactly these ids to delete_annotations.`,
      applied,
    };
  }),

  build_form: withPage('page', async (tabId, input, page) => {
    const fields = checkFields(input.fields);
    if (fields.length === 0) return refusal('fields must not be empty');
    const title = input.title === undefined ? undefined : textOf(input.title, 'title');
    const { placed, lastPage, ids } = await buildFormFields(tabId, page, fields, { title });
    useDocStore.getState().requestScroll(tabId, page);
    const applied = `Built form: ${counted(placed, 'field')} on page${pageSpan(page, lastPage)}`;
    return {
      result: `${applied}. Field names follow their labels (e.g. "First Name" → first_name). Saving exports them as real fillable PDF fields. Created annotation ids: ${ids.join(', ')}. To remove or redo THIS content, pass exactly these ids to delete_annotations.`,
      applied,
    };
  }),

  detect_form_fields: withPage('page', async (tabId, _, page) => {
    const placed = await detectFormFields(tabId, page);
    useDocStore.getState().requestScroll(tabId, page);
    if (placed === 0) {
      return {
        result:
          "No empty printed input boxes found on that page. If the page is a scanned image the boxes can't be detected; the user can place fields by hand in the Forms panel.",
      };
    }
    const applied = `Placed ${counted(placed, 'field')} into printed boxes on page ${page}`;
    return {
      result: `${applied}. They are unnamed (Field-xxxxxx) — the user names them in the Forms panel, or you can tell them which is which.`,
      applied,
    };
  }),

  async list_form_fields(tabId) {
    const values = view(tabId)!.formValues;
    const valueOf = (name: string) => (Object.hasOwn(values, name) ? values[name]! : null);
    const listed: ListedField[] = formFieldsOf(tabId).map((field) => {
      const name = fieldNameOf(field);
      return {
        name,
        kind: field.kind,
        page: field.page,
        label: field.label || null,
        required: field.required === true,
        value: valueOf(name),
        x: Math.round(field.x),
        y: Math.round(field.y),
        w: Math.round(field.w),
        h: Math.round(field.h),
      };
    });
    const markupNames = new Set(listed.map((field) => field.name));
    for (const [name, widget] of await nativeFields(tabId)) {
      if (markupNames.has(name)) continue;
      const page = typeof widget.page === 'number' && widget.page >= 0 ? widget.page + 1 : 1;
      const entry: ListedField = {
        name,
        kind: widget.type || 'text',
        page,
        native: true,
        value: valueOf(name),
      };
      const rect = widget.rect;
      if (Array.isArray(rect) && rect.length === 4 && rect.every((n) => typeof n === 'number')) {
        const [x1, y1, x2, y2] = rect as [number, number, number, number];
        entry.x = Math.round(Math.min(x1, x2));
        entry.y = Math.round(aiPageSize(tabId, page).h - Math.max(y1, y2));
        entry.w = Math.round(Math.abs(x2 - x1));
        entry.h = Math.round(Math.abs(y2 - y1));
      }
      listed.push(entry);
    }
    if (listed.length === 0) {
      return {
        result:
          'No fillable fields on this document. For a printed form, detect_form_fields places fields into its empty boxes; build_form creates a form from scratch.',
      };
    }
    listed.sort((a, b) => a.page - b.page || (a.y ?? 0) - (b.y ?? 0) || (a.x ?? 0) - (b.x ?? 0));
    return { result: JSON.stringify(listed) };
  },

  async fill_form_fields(tabId, input) {
    const entries = Array.isArray(input.fields) ? (input.fields as unknown[]) : [];
    if (entries.length === 0) return refusal('fields must not be empty');
    const checked = entries.map((entry, i) => {
      const record = (typeof entry === 'object' && entry !== null ? entry : {}) as Input;
      const value = record.value;
      if (typeof value !== 'string' && typeof value !== 'boolean') {
        throw new InputError(`fields[${i}].value must be text or true/false`);
      }
      return { name: textOf(record.name, `fields[${i}].name`), value };
    });
    const byName = new Map<string, FormFieldAnnot>();
    for (const field of formFieldsOf(tabId)) {
      byName.set(fieldNameOf(field).toLowerCase(), field);
      if (field.label) byName.set(field.label.trim().toLowerCase(), field);
    }
    const natives = await nativeFields(tabId);
    const nativeByName = new Map([...natives.keys()].map((name) => [name.toLowerCase(), name]));
    const filled: string[] = [];
    const unmatched: string[] = [];
    const values: Record<string, FormValue> = {};
    for (const { name, value } of checked) {
      const key = name.trim().toLowerCase();
      const markup = byName.get(key);
      const nativeName = markup ? undefined : nativeByName.get(key);
      if (!markup && nativeName === undefined) {
        unmatched.push(name);
        continue;
      }
      const target = markup ? fieldNameOf(markup) : nativeName!;
      const checkbox = markup
        ? markup.kind === 'checkbox'
        : natives.get(nativeName!)?.type === 'checkbox';
      const stored =
        checkbox && typeof value === 'string'
          ? CHECKED_WORDS.has(value.trim().toLowerCase())
          : value;
      values[target] = stored;
      filled.push(target);
    }
    // One undo step for the whole fill.
    useDocStore.getState().fillFormValues(tabId, values);
    if (filled.length === 0) {
      const known = [
        ...new Set([...formFieldsOf(tabId).map(fieldNameOf), ...natives.keys()]),
      ].slice(0, 25);
      return refusal(
        `No matching fields for: ${unmatched.join(', ')}. Fields on this document: ${
          known.length > 0 ? known.join(', ') : '(none — detect or build fields first)'
        }`,
      );
    }
    const applied = `Filled ${counted(filled.length, 'form field')}`;
    const missed =
      unmatched.length > 0 ? ` NOT matched (check list_form_fields): ${unmatched.join(', ')}.` : '';
    return {
      result: `${applied}: ${filled.join(', ')}.${missed} Values are visible now and bake into the PDF on save.`,
      applied,
    };
  },

  list_annotations(tabId, input) {
    const page = input.page;
    const listed = markupsOf(tabId)
      .filter((annot) => page === undefined || page === 0 || annot.page === page)
      .map((annot) => {
        const record = annot as Annot & { text?: unknown; label?: unknown };
        const snippet =
          typeof record.text === 'string'
            ? record.text
            : typeof record.label === 'string'
              ? record.label
              : undefined;
        return {
          id: annot.id,
          type: annot.type === 'formfield' ? `formfield (${annot.kind})` : annot.type,
          page: annot.page,
          ...(snippet === undefined ? {} : { text: snippet.slice(0, 80) }),
        };
      });
    return Promise.resolve({
      result: listed.length > 0 ? JSON.stringify(listed) : 'No markups on the document.',
    });
  },

  delete_annotations(tabId, input) {
    const ids = new Set(Array.isArray(input.ids) ? input.ids : []);
    const all = markupsOf(tabId);
    const kept = all.filter((annot) => !ids.has(annot.id));
    const removed = all.length - kept.length;
    if (removed === 0) return Promise.resolve(refusal('None of those ids exist.'));
    const store = useAnnotStore.getState();
    store.bulkReplace(tabId, kept);
    store.setSelected(tabId, null);
    return Promise.resolve(done(`Removed ${counted(removed, 'markup')}`));
  },
};

function textRecord(
  page: number,
  text: string,
  fontSize: number,
  box: { x: number; y: number; w: number; h: number },
): Annot {
  return {
    id: newAnnotId(),
    page,
    color: '#111827',
    opacity: 1,
    type: 'text',
    ...box,
    text,
    fontSize,
    fontFamily: 'helvetica',
  };
}

/** Never rejects: every refusal and failure is a result with `isError`. */
export const executeAiTool: AiToolExecutor = async (tabId, name, input) => {
  if (!view(tabId)) return refusal('No document open');
  const schema = SCHEMAS.get(name);
  const tool = schema && Object.hasOwn(TOOLS, name) ? TOOLS[name] : undefined;
  if (!schema || !tool) return refusal(`Unknown tool: ${name}`);
  const outsideList = listProblem(schema, input);
  if (outsideList) return refusal(outsideList);
  try {
    const outcome = await tool(tabId, input);
    return outcome.applied === undefined
      ? outcome
      : { ...outcome, undoable: !OUTSIDE_HISTORY.has(name) };
  } catch (error) {
    if (error instanceof InputError) return refusal(error.message);
    const message = errorText(error);
    useAppStore.getState().showToast(`AI action failed: ${message}`);
    return refusal(`Action failed: ${message}`);
  }
};
