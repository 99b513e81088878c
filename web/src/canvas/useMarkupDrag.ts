// Presses on a page's markups, their handles and pills: the eraser's delete,
// selection, and the drag that follows with its one undo step, its guides
// and, for a batch of page stamps, the realigning of the whole batch.

import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
} from 'react';
import { annotBounds, editingOf, LABEL_PART, type Annot, type DragMode } from '../markup';
import { pickedMarkup, useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';
import { batchFollowers, DRAG_START_PT, dragStep, type MarkupDrag } from './drag';
import { ANNOT_ID_ATTR, HANDLE_ATTR } from './MarkupGroups';
import { useStampStore } from '../stores/stampStore';
import { markupLive } from './routing';
import { markupReach } from './tools/table';
import {
  buildGuides,
  GRID_SIZE,
  type SnapCandidates,
  type SnapGuide,
  type SnapOptions,
} from './snapping';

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

interface PendingMove {
  x: number;
  y: number;
  alt: boolean;
  shift: boolean;
}

interface DragSession {
  drag: MarkupDrag;
  /** What the drag snaps to, built at the press: the page's other markups stay still while it lasts. */
  targets: SnapCandidates;
  /** The last pointer move not yet shown: moves are folded into one step a frame. */
  pending: PendingMove | null;
  frame: number | null;
  /** A move's record so far, held off the store until the release. */
  moved: Annot | null;
}

const sameGuides = (a: readonly SnapGuide[], b: readonly SnapGuide[]) =>
  a.length === b.length &&
  a.every((g, i) => g.axis === b[i]!.axis && g.pos === b[i]!.pos && g.kind === b[i]!.kind);

export function useMarkupDrag({ tabId, pageNumber, pageW, pageH, scale, toPagePoint }: Options) {
  const session = useRef<DragSession | null>(null);
  const [guides, setGuides] = useState<SnapGuide[]>([]);
  // The markup being moved, drawn on a layer of its own that a transform carries.
  const [moving, setMoving] = useState<Annot | null>(null);
  const movingLayer = useRef<SVGSVGElement | null>(null);

  // One step of the drag for the last move: a move only shifts its layer,
  // a reshape goes to the store, at most once a frame.
  const step = useCallback(
    (current: DragSession) => {
      const move = current.pending;
      current.pending = null;
      if (!move) return;
      const result = dragStep(current.drag, move.x, move.y, {
        targets: current.targets,
        snap: overlaySnapOptions(scale, move.alt),
        shift: move.shift,
      });
      setGuides((shown) => (sameGuides(shown, result.guides) ? shown : result.guides));
      if (result.offset) {
        current.moved = result.annot;
        const layer = movingLayer.current;
        if (layer) {
          layer.style.transform = `translate(${result.offset.dx * scale}px, ${result.offset.dy * scale}px)`;
        }
      } else {
        useAnnotStore.getState().replaceAnnot(tabId, result.annot);
      }
    },
    [tabId, scale],
  );

  const unlisten = useRef(() => {});
  useEffect(
    () => () => {
      unlisten.current();
      const frame = session.current?.frame;
      if (frame != null) cancelAnimationFrame(frame);
    },
    [],
  );

  const move = useCallback(
    (event: PointerEvent) => {
      const current = session.current;
      if (!current) return;
      const { drag } = current;
      const p = toPagePoint(event);
      if (
        !drag.moved &&
        Math.abs(p.x - drag.startX) < DRAG_START_PT &&
        Math.abs(p.y - drag.startY) < DRAG_START_PT
      ) {
        return;
      }
      if (!drag.moved) {
        useAnnotStore.getState().checkpoint(tabId);
        drag.moved = true;
        if (drag.mode.kind === 'move') setMoving(drag.orig);
      }
      if (event.altKey) drag.alt = true;
      current.pending = { x: p.x, y: p.y, alt: event.altKey, shift: event.shiftKey };
      current.frame ??= requestAnimationFrame(() => {
        current.frame = null;
        step(current);
      });
    },
    [tabId, toPagePoint, step],
  );

  const release = useCallback(() => {
    const current = session.current;
    session.current = null;
    if (!current?.drag.moved) {
      setGuides([]);
      return;
    }
    if (current.frame != null) cancelAnimationFrame(current.frame);
    // The last move lands even when its frame has not come yet; its guides go with the release.
    step(current);
    setGuides([]);
    if (current.moved) useAnnotStore.getState().replaceAnnot(tabId, current.moved);
    setMoving(null);
    const { drag } = current;
    if (drag.mode.kind !== 'move') return;
    const store = useAnnotStore.getState();
    const after = (store.annots[tabId] ?? []).find((a) => a.id === drag.id);
    if (!after || !('batch' in after) || !after.batch) return;
    if (drag.alt || after.detached) {
      if (!after.detached) store.updateAnnot(tabId, after.id, { detached: true });
      return;
    }
    const followers = batchFollowers(store.annots[tabId] ?? [], drag.orig, after);
    for (const follower of followers) store.replaceAnnot(tabId, follower);
    if (followers.length > 0) {
      useAppStore
        .getState()
        .showToast(
          `Realigned on ${followers.length + 1} pages — Alt-drag moves just one (Ctrl+Z undoes all)`,
        );
    }
  }, [tabId, step]);

  const press = useCallback(
    (event: ReactPointerEvent) => {
      if (event.button !== 0) return;
      const pageAnnots = pageAnnotsOf(tabId, pageNumber);
      const part = pressedPart(event.target, pageAnnots);
      if (!part) return;
      const store = useAnnotStore.getState();
      const selected = pickedMarkup(store, tabId) === part.annot.id;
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
      unlisten.current();
      const p = toPagePoint(event);
      session.current = {
        drag: {
          id: part.annot.id,
          mode: part.mode,
          startX: p.x,
          startY: p.y,
          orig: part.annot,
          moved: false,
          alt: false,
        },
        targets: buildGuides(pageAnnots.filter((a) => a.id !== part.annot.id).map(annotBounds), {
          w: pageW,
          h: pageH,
        }),
        pending: null,
        frame: null,
        moved: null,
      };
      // The pointer is followed on the window: the markup it pressed stays
      // behind while its layer moves, so it is not under the pointer.
      const pointerId = event.pointerId;
      const onMove = (e: PointerEvent) => {
        if (e.pointerId === pointerId) move(e);
      };
      const onUp = (e: PointerEvent) => {
        if (e.pointerId !== pointerId) return;
        unlisten.current();
        release();
      };
      unlisten.current = () => {
        window.removeEventListener('pointermove', onMove);
        window.removeEventListener('pointerup', onUp);
        window.removeEventListener('pointercancel', onUp);
        unlisten.current = () => {};
      };
      window.addEventListener('pointermove', onMove);
      window.addEventListener('pointerup', onUp);
      window.addEventListener('pointercancel', onUp);
    },
    [tabId, pageNumber, pageW, pageH, toPagePoint, move, release],
  );

  return {
    press,
    guides,
    moving,
    movingLayer,
    dragging: () => session.current !== null,
  };
}
