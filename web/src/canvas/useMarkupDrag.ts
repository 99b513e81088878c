// Presses on a page's markups, their handles and pills: the eraser's delete,
// selection, and the drag that follows with its one undo step, its guides
// and, for a batch of page stamps, the realigning of the whole batch.

import { useCallback, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { annotBounds, editingOf, LABEL_PART, type Annot, type DragMode } from '../markup';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { batchFollowers, DRAG_START_PT, dragStep, type MarkupDrag } from './drag';
import { ANNOT_ID_ATTR, HANDLE_ATTR } from './MarkupGroups';
import { useStampStore } from '../stores/stampStore';
import { markupLive } from './routing';
import { markupReach } from './tools/table';
import { GRID_SIZE, type SnapGuide, type SnapOptions } from './snapping';

export interface PagePoint {
  x: number;
  y: number;
}

interface Options {
  tabId: string;
  pageNumber: number;
  pageW: number;
  pageH: number;
  scale: number;
  toPagePoint: (event: { clientX: number; clientY: number }) => PagePoint;
}

/** Snapping as the overlay applies it: only with grid snap and the markup panel on, never with Alt. */
export function overlaySnapOptions(scale: number, alt: boolean): SnapOptions {
  const { gridSnap, markupOpen } = useAppStore.getState();
  return {
    zoom: scale,
    gridSize: GRID_SIZE,
    gridEnabled: gridSnap,
    disabled: alt || !gridSnap || !markupOpen,
  };
}

/** The pressed markup and what its drag changes, read off the pressed element. */
function pressedPart(target: EventTarget | null, annots: readonly Annot[]) {
  if (!(target instanceof Element)) return null;
  const owner = target.closest(`[${ANNOT_ID_ATTR}]`);
  const id = owner?.getAttribute(ANNOT_ID_ATTR);
  const annot = id ? annots.find((a) => a.id === id) : undefined;
  if (!owner || !annot) return null;
  const handle = owner.getAttribute(HANDLE_ATTR);
  let mode: DragMode = { kind: 'move' };
  if (handle !== null) {
    const found = editingOf(annot)?.handles(annot)[Number(handle)];
    if (!found) return null;
    mode = found.mode;
  } else if (target.closest(`[${LABEL_PART}="label"]`)) {
    mode = { kind: 'label' };
  }
  return { annot, mode };
}

const pageAnnotsOf = (tabId: string, pageNumber: number): Annot[] =>
  (useAnnotStore.getState().annots[tabId] ?? []).filter((annot) => annot.page === pageNumber);

export function useMarkupDrag({ tabId, pageNumber, pageW, pageH, scale, toPagePoint }: Options) {
  const drag = useRef<MarkupDrag | null>(null);
  const [guides, setGuides] = useState<SnapGuide[]>([]);

  const press = useCallback(
    (event: ReactPointerEvent) => {
      if (event.button !== 0) return;
      const part = pressedPart(event.target, pageAnnotsOf(tabId, pageNumber));
      if (!part) return;
      const store = useAnnotStore.getState();
      const selected = store.selected[tabId] === part.annot.id;
      if (!markupLive(store.tool, selected, useStampStore.getState().placing !== null)) return;
      // A counted press is the markup's: the layer beneath never sees it.
      event.stopPropagation();
      event.preventDefault();
      if (markupReach(store.tool) === 'erase') {
        store.deleteAnnot(tabId, part.annot.id);
        return;
      }
      store.setSelected(tabId, part.annot.id);
      if (!editingOf(part.annot)?.movable) return;
      (event.target as Element).setPointerCapture?.(event.pointerId);
      const p = toPagePoint(event);
      drag.current = {
        id: part.annot.id,
        mode: part.mode,
        startX: p.x,
        startY: p.y,
        orig: part.annot,
        moved: false,
        alt: false,
      };
    },
    [tabId, pageNumber, toPagePoint],
  );

  const move = useCallback(
    (event: ReactPointerEvent) => {
      const current = drag.current;
      if (!current) return;
      const p = toPagePoint(event);
      if (
        !current.moved &&
        Math.abs(p.x - current.startX) < DRAG_START_PT &&
        Math.abs(p.y - current.startY) < DRAG_START_PT
      ) {
        return;
      }
      const store = useAnnotStore.getState();
      if (!current.moved) {
        store.checkpoint(tabId);
        current.moved = true;
      }
      if (event.altKey) current.alt = true;
      const others = pageAnnotsOf(tabId, pageNumber)
        .filter((a) => a.id !== current.id)
        .map(annotBounds);
      const step = dragStep(current, p.x, p.y, {
        others,
        page: { w: pageW, h: pageH },
        snap: overlaySnapOptions(scale, event.altKey),
        shift: event.shiftKey,
      });
      setGuides(step.guides);
      store.replaceAnnot(tabId, step.annot);
    },
    [tabId, pageNumber, pageW, pageH, scale, toPagePoint],
  );

  const release = useCallback(() => {
    const current = drag.current;
    drag.current = null;
    setGuides([]);
    if (!current?.moved || current.mode.kind !== 'move') return;
    const store = useAnnotStore.getState();
    const after = (store.annots[tabId] ?? []).find((a) => a.id === current.id);
    if (!after || !('batch' in after) || !after.batch) return;
    if (current.alt || after.detached) {
      if (!after.detached) store.updateAnnot(tabId, after.id, { detached: true });
      return;
    }
    const followers = batchFollowers(store.annots[tabId] ?? [], current.orig, after);
    for (const follower of followers) store.replaceAnnot(tabId, follower);
    if (followers.length > 0) {
      useAppStore
        .getState()
        .showToast(
          `Realigned on ${followers.length + 1} pages — Alt-drag moves just one (Ctrl+Z undoes all)`,
        );
    }
  }, [tabId]);

  return { press, move, release, guides, dragging: () => drag.current !== null };
}
