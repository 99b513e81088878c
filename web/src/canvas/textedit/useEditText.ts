// The Edit text tool on one page's overlay: the page's text blocks while the
// tool is on, the block under the pointer, the press that opens a block's or
// a stored patch's editor (or ends the open one), and the commit of a block.

import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type RefObject,
} from 'react';
import type { Annot, Box } from '../../markup';
import { useAnnotStore } from '../../stores/annotStore';
import { CANVAS_TOOLS } from '../tools/table';
import type { TextEditing } from '../tools/useCanvasTool';
import type { PagePoint } from '../useMarkupDrag';
import { faceMeasure, loadTextFace } from '../../fonts/measure';
import { commitTextBlock, type OpenTextBlock } from '../editors/commits';
import { DEFAULT_TEXT_COLORS, sampleTextColors } from './colors';
import { extractTextBlocks } from './pageText';
import type { PageTextBlock } from './textBlocks';

/** How far round a block a press or the pointer still reaches it, in points. */
export const BLOCK_MARGIN = 2;

interface Options {
  tabId: string;
  pageNumber: number;
  /** What the page shows: its text blocks are read again when it changes. */
  pictureKey: string;
  scale: number;
  toPagePoint: (event: { clientX: number; clientY: number }) => PagePoint;
  svgRef: RefObject<SVGSVGElement | null>;
  setEditing: (editing: TextEditing | null) => void;
}

const inside = (box: Box, p: PagePoint, margin: number) =>
  p.x >= box.x - margin &&
  p.x <= box.x + box.w + margin &&
  p.y >= box.y - margin &&
  p.y <= box.y + box.h + margin;

/** The last block whose box, grown by the margin, holds the point. */
function blockAt(blocks: readonly PageTextBlock[], p: PagePoint): PageTextBlock | null {
  for (let i = blocks.length - 1; i >= 0; i--) {
    if (inside(blocks[i]!, p, BLOCK_MARGIN)) return blocks[i]!;
  }
  return null;
}

/** The last stored patch of the page under the point. */
function patchAt(tabId: string, pageNumber: number, p: PagePoint): Annot | null {
  const annots = useAnnotStore.getState().annots[tabId] ?? [];
  for (let i = annots.length - 1; i >= 0; i--) {
    const annot = annots[i]!;
    if (annot.page === pageNumber && annot.type === 'textedit' && inside(annot, p, 0)) return annot;
  }
  return null;
}

export function useEditText(options: Options) {
  const { tabId, pageNumber, pictureKey, scale, toPagePoint, svgRef, setEditing } = options;
  const on = useAnnotStore((state) => CANVAS_TOOLS[state.tool].editsPageText === true);
  const [blocks, setBlocks] = useState<PageTextBlock[] | null>(null);
  const [hovered, setHovered] = useState<string | null>(null);
  const [openBlock, setOpenBlock] = useState<OpenTextBlock | null>(null);
  const commitSlot = useRef<(() => void) | null>(null);
  const registerCommit = useCallback((commit: (() => void) | null) => {
    commitSlot.current = commit;
  }, []);

  // Another tool drops the blocks and the block being edited.
  const [wasOn, setWasOn] = useState(on);
  if (on !== wasOn) {
    setWasOn(on);
    if (!on) {
      setBlocks(null);
      setHovered(null);
      setOpenBlock(null);
    }
  }

  // Read again whenever the page shows something else; a read overtaken by a newer one is dropped.
  useEffect(() => {
    if (!on) return;
    let current = true;
    extractTextBlocks(tabId, pageNumber).then(
      (read) => {
        if (current) setBlocks(read);
      },
      () => {
        if (current) setBlocks(null);
      },
    );
    return () => {
      current = false;
    };
  }, [on, tabId, pageNumber, pictureKey]);

  const press = useCallback(
    (event: ReactPointerEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      // A press while an editor is open only ends that edit.
      if (commitSlot.current) {
        commitSlot.current();
        return;
      }
      const p = toPagePoint(event);
      const patch = patchAt(tabId, pageNumber, p);
      if (patch) {
        setEditing({ id: patch.id, showBox: true });
        return;
      }
      const block = blocks ? blockAt(blocks, p) : null;
      if (!block) return;
      const canvas = svgRef.current?.closest('.pdf-page')?.querySelector('canvas');
      const around = { ...block, h: Math.min(block.h, 1.6 * block.fontSize) };
      const colors = canvas ? sampleTextColors(canvas, around, scale) : DEFAULT_TEXT_COLORS;
      // The face the new text is written in is read while the user types.
      void loadTextFace(block.fontFamily, block.bold, block.italic);
      setOpenBlock({ block, ...colors });
    },
    [tabId, pageNumber, scale, blocks, toPagePoint, svgRef, setEditing],
  );

  const move = useCallback(
    (event: ReactPointerEvent) => {
      if (!blocks || openBlock) return;
      setHovered(blockAt(blocks, toPagePoint(event))?.id ?? null);
    },
    [blocks, openBlock, toPagePoint],
  );

  const leave = useCallback(() => {
    if (!openBlock) setHovered(null);
  }, [openBlock]);

  const commitBlock = useCallback(
    (text: string) => {
      const open = openBlock;
      setOpenBlock(null);
      if (!open) return;
      void faceMeasure(open.block, text).then((measure) => {
        const annot = commitTextBlock(open, text, pageNumber, measure);
        if (annot) useAnnotStore.getState().addAnnot(tabId, annot);
      });
    },
    [tabId, pageNumber, openBlock],
  );

  const cancelBlock = useCallback(() => setOpenBlock(null), []);

  return {
    blocks: on ? blocks : null,
    hovered,
    openBlock,
    registerCommit,
    commitBlock,
    cancelBlock,
    handlers: { press, move, leave },
  };
}
