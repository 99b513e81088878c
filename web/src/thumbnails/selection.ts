export interface ClickModifiers {
  ctrl: boolean;
  shift: boolean;
}

export interface SelectionChange {
  selected: number[];
  anchor: number;
  /** A plain click also brings the page into the document view. */
  scroll: boolean;
}

/** The selection after a click on `page`: Ctrl toggles it, Shift takes the range from the anchor. */
export function clickSelection(
  selected: readonly number[],
  anchor: number,
  page: number,
  { ctrl, shift }: ClickModifiers,
): SelectionChange {
  if (ctrl) {
    const next = selected.includes(page) ? selected.filter((p) => p !== page) : [...selected, page];
    return { selected: next, anchor: page, scroll: false };
  }
  if (shift) {
    const from = Math.min(anchor, page);
    const to = Math.max(anchor, page);
    return {
      selected: Array.from({ length: to - from + 1 }, (_, i) => from + i),
      anchor,
      scroll: false,
    };
  }
  return { selected: [page], anchor: page, scroll: true };
}

/** The pages a context menu on `page` acts on, and the selection it leaves. */
export function menuPages(selected: readonly number[], page: number): number[] {
  return selected.includes(page) ? [...selected].sort((a, b) => a - b) : [page];
}
