// The tools the assistant may call on the open document, in the provider's
// tool format. Sent unchanged, in this order, with every chat request; the
// names are also how the descriptions and the system prompt refer to them.

export interface AiToolDefinition {
  readonly name: string;
  readonly description: string;
  readonly input_schema: JsonSchemaObject;
}

export interface JsonSchemaObject {
  readonly type: 'object';
  readonly properties: Readonly<Record<string, unknown>>;
  readonly required?: readonly string[];
  readonly additionalProperties: false;
}

function object(
  properties: Record<string, unknown>,
  required: readonly string[] = [],
): JsonSchemaObject {
  return required.length > 0
    ? { type: 'object', properties, required, additionalProperties: false }
    : { type: 'object', properties, additionalProperties: false };
}

const int = (description?: string) =>
  description ? { type: 'integer', description } : { type: 'integer' };
const num = (description: string) => ({ type: 'number', description });
const str = (description?: string) =>
  description ? { type: 'string', description } : { type: 'string' };
const intList = (description?: string) =>
  description
    ? { type: 'array', items: { type: 'integer' }, description }
    : { type: 'array', items: { type: 'integer' } };

const PAGE_NUMBERS = '1-based page numbers';
const POSITIONS = ['tl', 'tc', 'tr', 'cl', 'c', 'cr', 'bl', 'bc', 'br'];

// The values the schema offers as lists; the executor holds every call to them (listProblem).
const BLOCK_STYLES = ['title', 'heading', 'body', 'small', 'banner', 'divider'];
const BLOCK_FONTS = [
  'helvetica',
  'arial',
  'calibri',
  'georgia',
  'times',
  'verdana',
  'segoeui',
  'courier',
  'impact',
];
const BLOCK_ALIGNS = ['left', 'center', 'right'];
const FIELD_KINDS = [
  'text',
  'textarea',
  'checkbox',
  'radio',
  'dropdown',
  'date',
  'signature',
  'initials',
];
const FIELD_FORMATS = ['phone', 'ssn', 'zip', 'email', 'currency', 'number'];
const FIELD_WIDTHS = ['full', 'half'];
/** Most blocks or fields one call may lay out. */
export const LAYOUT_ITEM_LIMIT = 60;

const TEXT_BLOCK = object({
  text: str('Omit for divider blocks'),
  style: {
    type: 'string',
    enum: BLOCK_STYLES,
    description:
      'title 18pt bold, heading 13pt bold, body 11pt, small 9pt, banner = full-width color bar with text, divider = horizontal rule',
  },
  color: str('Hex like #1e3a5f — text color, or the bar color for banner/divider'),
  font: {
    type: 'string',
    enum: BLOCK_FONTS,
    description: 'georgia/times = serif (formal), segoeui/calibri = modern, impact = heavy display',
  },
  align: { type: 'string', enum: BLOCK_ALIGNS },
  italic: { type: 'boolean' },
});

const FORM_FIELD = object(
  {
    label: str('Shown above the box, e.g. "First Name"'),
    kind: {
      type: 'string',
      enum: FIELD_KINDS,
    },
    format: {
      type: 'string',
      enum: FIELD_FORMATS,
      description: 'Input mask/validation for text fields',
    },
    options: {
      type: 'array',
      items: { type: 'string' },
      description: 'Choices for dropdown/radio',
    },
    required: { type: 'boolean' },
    width: {
      type: 'string',
      enum: FIELD_WIDTHS,
      description: 'half puts two fields side by side (First/Last name)',
    },
  },
  ['label', 'kind'],
);

const FILL_ENTRY = object(
  {
    name: { type: 'string' },
    value: {
      anyOf: [{ type: 'string' }, { type: 'boolean' }],
      description: 'text value, or true/false for checkboxes',
    },
  },
  ['name', 'value'],
);

export const AI_TOOLS: readonly AiToolDefinition[] = [
  {
    name: 'get_document_info',
    description:
      'Get metadata about the open document: page count, page sizes in points, file size, and whether it has a text layer. Use this before acting when unsure.',
    input_schema: object({}),
  },
  {
    name: 'goto_page',
    description: 'Scroll the viewer to a page so the user can see it.',
    input_schema: object({ page: int('1-based page number') }, ['page']),
  },
  {
    name: 'rotate_pages',
    description: 'Rotate the given pages by 90, 180, or 270 degrees clockwise.',
    input_schema: object(
      { pages: intList(PAGE_NUMBERS), degrees: { type: 'integer', enum: [90, 180, 270] } },
      ['pages', 'degrees'],
    ),
  },
  {
    name: 'delete_pages',
    description: 'Delete the given pages from the document. The user is asked to confirm first.',
    input_schema: object({ pages: intList(PAGE_NUMBERS) }, ['pages']),
  },
  {
    name: 'reorder_pages',
    description:
      'Reorder the pages of the document. new_order must contain every current page number exactly once, in the desired new sequence.',
    input_schema: object({ new_order: intList() }, ['new_order']),
  },
  {
    name: 'extract_pages',
    description:
      'Copy the given pages into a new document, opened as a new tab. The original is unchanged.',
    input_schema: object({ pages: intList(), suggested_filename: str() }, ['pages']),
  },
  {
    name: 'insert_blank_page',
    description: 'Insert a blank page after the given page.',
    input_schema: object({ after_page: int() }, ['after_page']),
  },
  {
    name: 'apply_stamp',
    description:
      'Place a stamp badge on a page at one of nine positions, for example APPROVED, PAID, VOID, DRAFT, RECEIVED or any short uppercase text.',
    input_schema: object(
      {
        stamp_text: str('Short uppercase stamp text'),
        page: int(),
        position: { type: 'string', enum: POSITIONS, description: 'top-left … bottom-right' },
      },
      ['stamp_text', 'page', 'position'],
    ),
  },
  {
    name: 'add_text_box',
    description:
      'Add ONE SHORT note (a few words) at a page position. For anything longer use add_text_blocks: repeated add_text_box calls at the same position overlap each other.',
    input_schema: object(
      { page: int(), text: str(), position: { type: 'string', enum: POSITIONS } },
      ['page', 'text', 'position'],
    ),
  },
  {
    name: 'place_text',
    description:
      "Write one short text at exact coordinates, such as a table cell or a blank line of a printed page that has no fillable fields. x/y are PDF points from the page's TOP-LEFT corner (page sizes come from get_document_info; a letter page is 612x792, ledger landscape 1224x792). Use the page image to judge where the cell is. Prefer fill_form_fields whenever real fields exist.",
    input_schema: object(
      {
        page: int(),
        x: num('left edge of the text, pts from page left'),
        y: num('top edge of the text, pts from page top'),
        text: str(),
        size: num('font size in pt (default 10)'),
      },
      ['page', 'x', 'y', 'text'],
    ),
  },
  {
    name: 'add_text_blocks',
    description:
      'Write document-style content: styled blocks flow down the page with proper wrapping and spacing, starting below anything already on the page, and continue onto fresh blank pages when full. Use it for paragraphs, policies, instructions and cover pages. Each block may set its color, font, alignment and italic; a banner is a solid color bar with auto-contrast text, a divider a thin horizontal rule between sections.',
    input_schema: object(
      {
        page: int('1-based page to start on'),
        blocks: { type: 'array', maxItems: LAYOUT_ITEM_LIMIT, items: TEXT_BLOCK },
      },
      ['page', 'blocks'],
    ),
  },
  {
    name: 'build_form',
    description:
      'Create a fillable form: lays labeled input fields down the page top-to-bottom (half-width fields pair two to a row), flowing onto fresh blank pages if it runs out of room. Each field prints its label above the box and becomes a real fillable PDF field on save. Use it on a blank page (call insert_blank_page first); for a printed form with empty boxes use detect_form_fields instead.',
    input_schema: object(
      {
        page: int('1-based page to start on'),
        title: str('Optional heading placed above the form'),
        fields: { type: 'array', maxItems: LAYOUT_ITEM_LIMIT, items: FORM_FIELD },
      },
      ['page', 'fields'],
    ),
  },
  {
    name: 'detect_form_fields',
    description:
      'Scan a page of a PRINTED form for empty input boxes and drop a fillable field into each one (checkbox-sized boxes become checkboxes, tall boxes become text areas). Use it for paper-style forms; build_form creates a form from scratch.',
    input_schema: object({ page: int() }, ['page']),
  },
  {
    name: 'list_form_fields',
    description:
      "List every fillable field, native and built or detected, with name, kind, page, current value, and POSITION (x/y/w/h in points from the page's top-left, sorted top-to-bottom then left-to-right). Names are often meaningless: tell fields apart by position (a similar y is one row, a similar x one column) matched against the page image. ALWAYS call this first when asked to fill out a form, then fill by exact name with fill_form_fields.",
    input_schema: object({}),
  },
  {
    name: 'fill_form_fields',
    description:
      'Fill form fields by exact name, on native and on detected or built fields alike. Checkbox fields take true/false. Values appear immediately and are written into the PDF when the user saves. This is the tool for filling out a form; never rebuild a form just to put values in it.',
    input_schema: object({ fields: { type: 'array', minItems: 1, items: FILL_ENTRY } }, ['fields']),
  },
  {
    name: 'list_annotations',
    description:
      'List the markups on the document (id, type, page, text snippet). Use it before delete_annotations to find what to remove.',
    input_schema: object({ page: int('Limit to one page (optional)') }),
  },
  {
    name: 'delete_annotations',
    description: 'Delete markups by id (from list_annotations). Undoable with Ctrl+Z.',
    input_schema: object({ ids: { type: 'array', items: { type: 'string' }, minItems: 1 } }, [
      'ids',
    ]),
  },
];
