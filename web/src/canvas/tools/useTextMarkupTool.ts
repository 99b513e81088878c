// Highlight, underline and strike-out from the page's own text: the user
// selects text natively on the text layer, and the mouse-up turns the
// selection's rectangles on this page into one markup; a highlight also
// takes an area dragged over drawings or images.

import { useEffect, type RefObject } from 'react';
import { mergeLineRects, newAnnotId, subtractMarked, type Box, type ToolId } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { CANVAS_TOOLS } from './table';

interface Options {
  tabId: string;
  pageNumber: number;
  scale: number;
  pageW: number;
  pageH: number;
  tool: ToolId;
  svgRef: RefObject<SVGSVGElement | null>;
}

/** Client rectangles as page rectangles, less slivers and those off the overlay. */
export function selectionRects(
  rects: readonly { left: number; top: number; width: number; height: number }[],
  overlay: { left: number; top: number; height: number },
  scale: number,
): Box[] {
  return rects
    .filter((r) => r.width >= 1 && r.height >= 1)
    .filter((r) => r.top + r.height > overlay.top && r.top < overlay.top + overlay.height)
    .map((r) => ({
      x: (r.left - overlay.left) / scale,
      y: (r.top - overlay.top) / scale,
      w: r.width / scale,
      h: r.height / scale,
    }));
}

/** The page area between the press and the release, in page points, kept on the page. */
function draggedArea(
  press: { x: number; y: number },
  release: { clientX: number; clientY: number },
  overlay: { left: number; top: number },
  scale: number,
  pageW: number,
  pageH: number,
): Box {
  const clampX = (v: number) => Math.min(pageW, Math.max(0, (v - overlay.left) / scale));
  const clampY = (v: number) => Math.min(pageH, Math.max(0, (v - overlay.top) / scale));
  const x1 = clampX(Math.min(press.x, release.clientX));
  const x2 = clampX(Math.max(press.x, release.clientX));
  const y1 = clampY(Math.min(press.y, release.clientY));
  const y2 = clampY(Math.max(press.y, release.clientY));
  return { x: x1, y: y1, w: x2 - x1, h: y2 - y1 };
}

/** The boxes meet, edges included: a drag along one line has no height. */
function touches(a: Box, b: Box): boolean {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

export function useTextMarkupTool({
  tabId,
  pageNumber,
  scale,
  pageW,
  pageH,
  tool,
  svgRef,
}: Options) {
  const making = CANVAS_TOOLS[tool].textMarkup;
  useEffect(() => {
    if (!making) return;
    let press: { x: number; y: number } | null = null;
    const pageOf = () => svgRef.current?.closest('.pdf-page') ?? null;

    const onDown = (event: PointerEvent) => {
      const page = pageOf();
      press =
        event.button === 0 && page && event.target instanceof Node && page.contains(event.target)
          ? { x: event.clientX, y: event.clientY }
          : null;
    };

    const add = (rects: Box[]) => {
      const store = useAnnotStore.getState();
      const color = making.highlight ? store.highlightColor : store.color;
      const type = making.type;
      const left = subtractMarked(rects, store.annots[tabId] ?? [], type, color, pageNumber);
      if (left.length === 0) return;
      store.addAnnot(tabId, {
        id: newAnnotId(),
        page: pageNumber,
        type,
        rects: left,
        color,
        opacity: store.opacity,
      });
    };

    const onUp = (event: MouseEvent) => {
      const svg = svgRef.current;
      const page = pageOf();
      if (!svg || !page) return;
      const overlay = svg.getBoundingClientRect();
      const dragged = press && draggedArea(press, event, overlay, scale, pageW, pageH);
      press = null;
      const selection = window.getSelection();
      if (selection && !selection.isCollapsed && selection.rangeCount > 0) {
        const range = selection.getRangeAt(0);
        const layer = page.querySelector('.textLayer');
        if (!layer || !layer.contains(range.commonAncestorContainer)) return;
        // On a drawing the selection runs in reading order through labels far
        // from the drag, or leaps to the nearest text: only text under it counts.
        const rects = selectionRects([...range.getClientRects()], overlay, scale);
        const under = dragged ? rects.filter((rect) => touches(rect, dragged)) : rects;
        selection.removeAllRanges();
        if (under.length > 0) {
          add(mergeLineRects(under));
          return;
        }
      }
      if (making.highlight && dragged && dragged.w >= 6 / scale && dragged.h >= 6 / scale)
        add([dragged]);
    };

    document.addEventListener('pointerdown', onDown);
    document.addEventListener('mouseup', onUp);
    return () => {
      document.removeEventListener('pointerdown', onDown);
      document.removeEventListener('mouseup', onUp);
    };
  }, [tabId, pageNumber, scale, pageW, pageH, making, svgRef]);
}
