// Selecting the text of the page views with the mouse. The text layer's
// pieces are absolutely placed, so the browser's own selection, pressed beside
// a line or dragged over a gap, lands at the layer's start or end and takes the
// whole page. Here every press and drag point is taken to the nearest piece of
// text instead, and a double-click takes a whole sheet or item number.

/** A box in window coordinates. */
export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Where a point falls beside the nearest box: before it, inside it or after it. */
export interface BoxHit {
  index: number;
  side: 'before' | 'inside' | 'after';
}

function gap(from: number, low: number, high: number): number {
  return from < low ? low - from : from > high ? from - high : 0;
}

/** The box nearest to the point, the line first: a box level with the point beats any box above or below. */
export function nearestBox(boxes: readonly Box[], x: number, y: number): BoxHit | null {
  let best: BoxHit | null = null;
  let bestY = Infinity;
  let bestX = Infinity;
  boxes.forEach((box, index) => {
    const dy = gap(y, box.top, box.bottom);
    const dx = gap(x, box.left, box.right);
    if (dy < bestY || (dy === bestY && dx < bestX)) {
      bestY = dy;
      bestX = dx;
      best = { index, side: x < box.left ? 'before' : x > box.right ? 'after' : 'inside' };
    }
  });
  return best;
}

// Letters and digits joined by the marks inside sheet, item and grid numbers:
// "A-102", "3.5", "1/4", "E_07".
const WORD = /[\p{L}\p{N}]+(?:[-./_][\p{L}\p{N}]+)*/gu;

/** The [start, end) of the word at `offset` in `text`, or null when the offset touches none. */
export function wordAt(text: string, offset: number): [number, number] | null {
  for (const match of text.matchAll(WORD)) {
    const start = match.index;
    const end = start + match[0].length;
    if (offset >= start && offset <= end) return [start, end];
    if (start > offset) break;
  }
  return null;
}

interface TextPoint {
  node: Text;
  offset: number;
}

function textPieces(layer: HTMLElement): { node: Text; box: Box }[] {
  const pieces: { node: Text; box: Box }[] = [];
  for (const span of layer.querySelectorAll('span')) {
    const node = span.firstChild;
    if (!(node instanceof Text) || node.data.trim() === '') continue;
    const box = span.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) continue;
    pieces.push({ node, box });
  }
  return pieces;
}

/** The text position nearest to a window point in one text layer. */
function textPointAt(layer: HTMLElement, x: number, y: number): TextPoint | null {
  const pieces = textPieces(layer);
  const hit = nearestBox(
    pieces.map((piece) => piece.box),
    x,
    y,
  );
  if (!hit) return null;
  const { node, box } = pieces[hit.index]!;
  if (hit.side === 'before') return { node, offset: 0 };
  if (hit.side === 'after') return { node, offset: node.length };
  const caret = document.caretRangeFromPoint(x, (box.top + box.bottom) / 2);
  if (caret?.startContainer === node) return { node, offset: caret.startOffset };
  // Characters of a piece count as equally wide when the caret cannot be read.
  const share = (x - box.left) / Math.max(1, box.right - box.left);
  return { node, offset: Math.round(share * node.length) };
}

/** The text layer of the page under a window point, if any. */
function layerAt(x: number, y: number): HTMLElement | null {
  const page = document.elementFromPoint(x, y)?.closest('.pdf-page');
  return page?.querySelector<HTMLElement>('.textLayer') ?? null;
}

/**
 * Takes over mouse selection in a page's text layer; gives back the detach.
 * `canSelect` is asked at each press, so other tools keep the pointer.
 */
export function attachTextSelection(layer: HTMLElement, canSelect: () => boolean): () => void {
  let stopDrag: (() => void) | null = null;

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || event.shiftKey || !canSelect()) return;
    const start = textPointAt(layer, event.clientX, event.clientY);
    const selection = window.getSelection();
    if (!selection) return;
    event.preventDefault();
    // The default press would have focused the view, which takes the page keys.
    layer.closest<HTMLElement>('[data-document-view]')?.focus({ preventScroll: true });
    if (!start) {
      selection.removeAllRanges();
      return;
    }
    if (event.detail >= 2) {
      const word = wordAt(start.node.data, start.offset);
      if (word) selection.setBaseAndExtent(start.node, word[0], start.node, word[1]);
      return;
    }
    selection.setBaseAndExtent(start.node, start.offset, start.node, start.offset);

    const onMove = (move: MouseEvent) => {
      const target = layerAt(move.clientX, move.clientY) ?? layer;
      const focus = textPointAt(target, move.clientX, move.clientY);
      if (focus) selection.setBaseAndExtent(start.node, start.offset, focus.node, focus.offset);
    };
    const onUp = () => stopDrag?.();
    stopDrag = () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      stopDrag = null;
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
  };

  layer.addEventListener('mousedown', onMouseDown);
  return () => {
    layer.removeEventListener('mousedown', onMouseDown);
    stopDrag?.();
  };
}
