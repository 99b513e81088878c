// Lays the assistant's text blocks and built forms down a page as markups,
// starting below what is already marked up there and flowing onto blank pages
// inserted after it. A call's markups and the pages it adds are one undo step.

import { insertBlankAfter, transaction } from '../document/operations';
import { measureTextWidth, wrapText } from '../fonts/measure';
import {
  annotBounds,
  newAnnotId,
  slugify,
  type Annot,
  type FieldFormat,
  type FormFieldAnnot,
  type FormFieldKind,
} from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';
import type { Transaction } from '../stores/history';

const MARGIN = 56;

export const TEXT_BLOCK_STYLES = {
  title: { size: 18, bold: true, gap: 14 },
  heading: { size: 13, bold: true, gap: 8 },
  body: { size: 11, bold: false, gap: 12 },
  small: { size: 9, bold: false, gap: 8 },
  banner: { size: 16, bold: true, gap: 16 },
  divider: { size: 0, bold: false, gap: 12 },
} as const;

export type TextBlockStyle = keyof typeof TEXT_BLOCK_STYLES;

export const FIELD_HEIGHTS: Readonly<Record<string, number>> = {
  text: 24,
  date: 24,
  dropdown: 24,
  textarea: 72,
  checkbox: 16,
  signature: 44,
  initials: 36,
  radio: 0,
};

const LABEL_BAND = 14;
const ROW_GAP = 18;
const PAIR_GAP = 20;
const CHECKBOX_SIDE = 16;
const CHECKBOX_LABEL_GAP = 5;
const AFTER_CHECKBOX = 22;
const BANNER_HEIGHT = 16 * 2.1;
const BANNER_PADDING = 14;

export interface TextBlock {
  text?: string;
  style?: string;
  color?: string;
  font?: string;
  align?: string;
  italic?: boolean;
}

export interface FormFieldRequest {
  label?: string;
  kind: string;
  format?: string;
  options?: string[];
  required?: boolean;
  width?: string;
}

export interface LayoutResult {
  /** Blocks or fields placed. */
  placed: number;
  lastPage: number;
  /** Every record made, in order. */
  ids: string[];
}

/** A page's displayed size in points; US Letter where it is not known. */
export function aiPageSize(tabId: string, page: number): { w: number; h: number } {
  const size = useDocStore.getState().docs[tabId]?.pageSizes[page - 1];
  return { w: size?.width || 612, h: size?.height || 792 };
}

/** Dark text on a light colour, white on a dark one or on anything that is not a colour. */
export function contrastTextColor(color: string): string {
  const match = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  if (!match) return '#ffffff';
  const [r, g, b] = match.slice(1).map((hex) => parseInt(hex, 16)) as [number, number, number];
  return 0.299 * r + 0.587 * g + 0.114 * b > 150 ? '#111827' : '#ffffff';
}

/** The lowest bottom edge of the page's markups; 0 without any. */
function markupBottom(tabId: string, page: number): number {
  const annots = useAnnotStore.getState().annots[tabId] ?? [];
  return annots
    .filter((annot) => annot.page === page)
    .reduce((bottom, annot) => {
      const box = annotBounds(annot);
      return Math.max(bottom, box.y + box.h);
    }, 0);
}

/** A record before the cursor gives it its page; its id is made when it has none. */
type NewRecord = Annot extends infer A
  ? A extends Annot
    ? Omit<A, 'id' | 'page' | 'opacity'> & { id?: string }
    : never
  : never;

/** Where the layout writes: the page, its size and the next free y. */
class PageCursor {
  readonly tabId: string;
  /** The layout's undo step, which the pages it adds join. */
  readonly step: Transaction;
  page: number;
  size: { w: number; h: number };
  y = MARGIN;

  constructor(tabId: string, page: number, step: Transaction) {
    this.tabId = tabId;
    this.step = step;
    this.page = page;
    this.size = aiPageSize(tabId, page);
  }

  get contentWidth() {
    return this.size.w - 2 * MARGIN;
  }

  /** A blank page after this one becomes the page written on. */
  async nextPage(): Promise<void> {
    const refusal = await insertBlankAfter(this.tabId, this.page, this.step);
    if (refusal) throw new Error(refusal);
    this.page += 1;
    this.size = aiPageSize(this.tabId, this.page);
  }

  /** Begins a new page when `height` does not fit below y; reports whether it did. */
  async makeRoom(height: number, below = 0): Promise<boolean> {
    if (this.y + below + height <= this.size.h - MARGIN) return false;
    await this.nextPage();
    return true;
  }

  add(annot: NewRecord): string {
    const id = annot.id ?? newAnnotId();
    useAnnotStore
      .getState()
      .addAnnot(this.tabId, { ...annot, id, page: this.page, opacity: 1 }, false);
    return id;
  }
}

function styleOf(name: string | undefined): TextBlockStyle {
  return name !== undefined && Object.hasOwn(TEXT_BLOCK_STYLES, name)
    ? (name as TextBlockStyle)
    : 'body';
}

/** Writes the blocks down the page from below its markups, onto new pages when full. */
export function placeTextBlocks(
  tabId: string,
  startPage: number,
  blocks: readonly TextBlock[],
  options: { startY?: number } = {},
): Promise<LayoutResult> {
  return transaction(tabId, async (step) => {
    const cursor = new PageCursor(tabId, startPage, step);
    const bottom = markupBottom(tabId, startPage);
    cursor.y = Math.max(options.startY ?? MARGIN, bottom > 0 ? bottom + 24 : MARGIN, MARGIN);
    useAnnotStore.getState().checkpoint(tabId, step);
    const ids: string[] = [];
    let placed = 0;
    const makeRoom = async (height: number) => {
      if (await cursor.makeRoom(height)) cursor.y = MARGIN;
    };

    for (const block of blocks) {
      const style = styleOf(block.style);
      const { size, bold, gap } = TEXT_BLOCK_STYLES[style];
      const font = block.font ?? 'helvetica';
      const italic = block.italic === true;
      if (style === 'divider') {
        await makeRoom(6);
        ids.push(
          cursor.add({
            type: 'line',
            color: block.color ?? '#9ca3af',
            x1: MARGIN,
            y1: cursor.y + 2,
            x2: cursor.size.w - MARGIN,
            y2: cursor.y + 2,
            strokeWidth: 1.2,
          }),
        );
        cursor.y += 4 + gap;
        placed += 1;
        continue;
      }
      const text = (block.text ?? '').trim();
      if (text === '') continue;
      if (style === 'banner') {
        const bar = block.color ?? '#1e3a5f';
        await makeRoom(BANNER_HEIGHT);
        const width = cursor.contentWidth;
        ids.push(
          cursor.add({
            type: 'rect',
            color: bar,
            x: MARGIN,
            y: cursor.y,
            w: width,
            h: BANNER_HEIGHT,
            strokeWidth: 0,
            fill: bar,
          }),
        );
        const textWidth = measureTextWidth(text, size, font, true, italic);
        const x =
          block.align === 'center'
            ? MARGIN + (width - textWidth) / 2
            : block.align === 'right'
              ? cursor.size.w - MARGIN - BANNER_PADDING - textWidth
              : MARGIN + BANNER_PADDING;
        ids.push(
          cursor.add({
            type: 'text',
            text,
            color: contrastTextColor(bar),
            x: Math.max(58, x),
            y: cursor.y + (BANNER_HEIGHT - size * 1.25) / 2,
            w: Math.min(width - BANNER_PADDING, textWidth + 8),
            h: size * 1.5,
            fontSize: size,
            fontFamily: font,
            bold,
            italic,
          }),
        );
        cursor.y += BANNER_HEIGHT + gap;
        placed += 1;
        continue;
      }

      const width = cursor.contentWidth;
      const wrapped = wrapText(text, width - 8, size, font, bold, italic);
      const lines = wrapped.split('\n');
      const height = Math.max(size * 1.6, lines.length * size * 1.25 + 6);
      await makeRoom(height);
      let x = MARGIN;
      let w = width;
      if (block.align === 'center' || block.align === 'right') {
        const widest = Math.max(
          ...lines.map((line) => measureTextWidth(line, size, font, bold, italic)),
        );
        w = Math.min(width, widest + 8);
        x = block.align === 'center' ? MARGIN + (width - w) / 2 : cursor.size.w - MARGIN - w;
      }
      ids.push(
        cursor.add({
          type: 'text',
          text: wrapped,
          color: block.color ?? '#111827',
          x,
          y: cursor.y,
          w,
          h: height,
          fontSize: size,
          fontFamily: font,
          bold,
          italic,
        }),
      );
      cursor.y += height + gap;
      placed += 1;
    }
    return { placed, lastPage: cursor.page, ids };
  });
}

/** Characters × 9 × 0.52, and room for the required mark. */
function estimateLabelWidth(label: string, required: boolean): number {
  return label.length * 9 * 0.52 + (required ? 8 : 0);
}

function fieldHeight(field: FormFieldRequest): number {
  if (field.kind === 'radio') return Math.max(2, field.options?.length || 2) * 22 + 4;
  return FIELD_HEIGHTS[field.kind] ?? 24;
}

function fieldWidth(field: FormFieldRequest, contentWidth: number): number {
  if (field.kind === 'checkbox') return CHECKBOX_SIDE;
  if (field.kind === 'initials') return 64;
  if (field.kind === 'signature') return Math.min(240, contentWidth / 2);
  if (field.width === 'half') return (contentWidth - PAIR_GAP) / 2;
  return contentWidth;
}

const CHOICE_KINDS = new Set(['dropdown', 'radio']);

/** Labelled fields down the page, half-width ones two to a row, onto new pages when full. */
export function buildFormFields(
  tabId: string,
  startPage: number,
  fields: readonly FormFieldRequest[],
  options: { title?: string; startY?: number } = {},
): Promise<LayoutResult> {
  return transaction(tabId, async (step) => {
    const store = useAnnotStore.getState();
    store.checkpoint(tabId, step);
    const cursor = new PageCursor(tabId, startPage, step);
    const bottom = markupBottom(tabId, startPage);
    const signer = store.signerFor(tabId);
    cursor.y = Math.max(
      40,
      Math.min(options.startY ?? 90, cursor.size.h - 100),
      bottom > 0 ? bottom + 24 : 40,
    );
    const ids: string[] = [];
    let x = MARGIN;
    let rowHeight = 0;
    const newRow = () => {
      cursor.y += rowHeight + LABEL_BAND + ROW_GAP;
      x = MARGIN;
      rowHeight = 0;
    };
    const makeRoom = async (height: number) => {
      if (!(await cursor.makeRoom(height, LABEL_BAND))) return;
      cursor.y = MARGIN + LABEL_BAND;
      x = MARGIN;
      rowHeight = 0;
    };
    const place = (field: FormFieldRequest, w: number, h: number) => {
      const id = newAnnotId();
      const label = field.label ?? '';
      const record: Omit<FormFieldAnnot, 'page' | 'opacity'> = {
        id,
        type: 'formfield',
        kind: field.kind as FormFieldKind,
        x,
        y: cursor.y + LABEL_BAND,
        w,
        h,
        label,
        name: slugify(label) || `field_${id.slice(-6)}`,
        required: field.required,
        signer: signer.name,
        signerColor: signer.color,
        showLabel: true,
        color: signer.color,
      };
      if (field.kind !== 'checkbox') record.format = field.format as FieldFormat | undefined;
      if (CHOICE_KINDS.has(field.kind)) {
        const given = field.options ?? [];
        record.options = given.some((option) => option.trim() !== '')
          ? given
          : ['Option 1', 'Option 2'];
      }
      ids.push(cursor.add(record));
      rowHeight = Math.max(rowHeight, h);
    };

    const title = options.title ?? '';
    if (title !== '') {
      ids.push(
        cursor.add({
          type: 'text',
          color: '#111827',
          text: title,
          x: MARGIN,
          y: cursor.y,
          w: cursor.contentWidth,
          h: 26,
          fontSize: 18,
          fontFamily: 'helvetica',
          bold: true,
        }),
      );
      cursor.y += 34;
    }

    for (const field of fields) {
      const right = () => cursor.size.w - MARGIN;
      const height = fieldHeight(field);
      const width = fieldWidth(field, cursor.contentWidth);
      if (field.kind === 'checkbox') {
        const label = field.label ?? '';
        const space =
          CHECKBOX_SIDE +
          CHECKBOX_LABEL_GAP +
          (label ? estimateLabelWidth(label, field.required === true) : 0);
        if (x > MARGIN && x + space > right()) newRow();
        await makeRoom(CHECKBOX_SIDE);
        place(field, CHECKBOX_SIDE, CHECKBOX_SIDE);
        x += space + AFTER_CHECKBOX;
        if (x + CHECKBOX_SIDE + PAIR_GAP > right()) newRow();
        continue;
      }
      const pairs = field.width === 'half' && width <= (cursor.contentWidth - PAIR_GAP) / 2;
      if (x > MARGIN && (!pairs || x + width > right())) newRow();
      await makeRoom(height);
      place(field, width, height);
      if (!pairs) {
        newRow();
        continue;
      }
      x += width + PAIR_GAP;
      if (x + 40 > right()) newRow();
    }
    return { placed: fields.length, lastPage: cursor.page, ids };
  });
}
