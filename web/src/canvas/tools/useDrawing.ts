// The drawing tools on one page's overlay layer: the press that starts a
// draft, the moves that shape it and the release that commits it, with the
// labelled arrow's corner mode, the measurement's clicks and the editors that
// open after a commit.

import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
} from 'react';
import { annotBounds, newAnnotId, pageScale, type Annot, type Box } from '../../markup';
import { kitSync } from '../../kit/companyKit';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { useStampStore } from '../../stores/stampStore';
import { placedStamp } from './placeStamp';
import { overlaySnapOptions, type PagePoint } from '../useMarkupDrag';
import { buildGuides, GRID_SIZE, snapResize, type SnapGuide } from '../snapping';
import {
  addCorner,
  finishCorners,
  finishDraft,
  measurePoints,
  moveDraft,
  snapAngle15,
  snapMeasurePoint,
  startDraft,
  UNSNAPPED_TOOLS,
  type Draft,
} from './drafts';
import { isClosingPress } from './closingPress';

export interface TextEditing {
  id: string;
  showBox: boolean;
}

interface Options {
  tabId: string;
  pageNumber: number;
  pageW: number;
  pageH: number;
  scale: number;
  /** The page factor new markups are sized by. */
  unit: number;
  toPagePoint: (event: { clientX: number; clientY: number }) => PagePoint;
}

const pageAnnotsOf = (tabId: string, pageNumber: number): Annot[] =>
  (useAnnotStore.getState().annots[tabId] ?? []).filter((annot) => annot.page === pageNumber);

/** Grid rounding of a drawing point: only with grid snap and the markup panel on, never with Alt. */
export function snapPointToGrid(p: PagePoint, alt: boolean): PagePoint {
  const { gridSnap, markupOpen } = useAppStore.getState();
  if (!gridSnap || !markupOpen || alt) return p;
  return { x: Math.round(p.x / GRID_SIZE) * GRID_SIZE, y: Math.round(p.y / GRID_SIZE) * GRID_SIZE };
}

/** Asks the side panel to open a popover again, while it is open in markup mode. */
function requestPopover(kind: 'stamp' | 'site'): void {
  const app = useAppStore.getState();
  if (app.markupOpen && app.panelMode === 'markup') app.setPopoverRequest(kind);
}

/** After a markup drawn under a site preset, the presets come back for the next one. */
function requestSitePopover(): void {
  if (useAnnotStore.getState().presetDraft) requestPopover('site');
}

/** The waiting stamp or signature becomes a markup at p; the tool returns to select. */
function placeWaitingStamp(tabId: string, pageNumber: number, p: PagePoint, unit: number): boolean {
  const stamps = useStampStore.getState();
  const placing = stamps.placing;
  if (!placing) return false;
  const store = useAnnotStore.getState();
  store.addAnnot(tabId, placedStamp(placing, pageNumber, p, unit));
  if (placing.kind !== 'signature') requestPopover('stamp');
  stamps.setPlacing(null);
  store.setTool('select');
  return true;
}

/** Stores a finished measurement, or on a page without a scale asks for one with its first segment. */
function commitMeasure(tabId: string, pageNumber: number, measure: Draft): void {
  if (measure.annot.type !== 'measure') return;
  const points = measurePoints(measure.annot.points);
  if (!points) return;
  const store = useAnnotStore.getState();
  if (pageScale(store.annots[tabId] ?? [], pageNumber)) {
    store.addAnnot(tabId, { ...measure.annot, points });
  } else {
    useAppStore.getState().openCalibrate({
      tabId,
      page: pageNumber,
      line: [points[0]!, points[1]!, points[2]!, points[3]!],
    });
  }
}

export function useDrawing({ tabId, pageNumber, pageW, pageH, scale, unit, toPagePoint }: Options) {
  const draftRef = useRef<Draft | null>(null);
  const [draft, setDraftState] = useState<Draft | null>(null);
  const [cornerMode, setCornerMode] = useState(false);
  const [measureSnap, setMeasureSnap] = useState<PagePoint | null>(null);
  const [guides, setGuides] = useState<SnapGuide[]>([]);
  const [editing, setEditing] = useState<TextEditing | null>(null);
  const [labelEditing, setLabelEditing] = useState<string | null>(null);
  const cornerRef = useRef(false);
  const editingRef = useRef(false);
  useEffect(() => {
    editingRef.current = editing !== null;
  }, [editing]);

  const setDraft = useCallback((next: Draft | null) => {
    draftRef.current = next;
    setDraftState(next);
  }, []);
  const setCorners = useCallback((on: boolean) => {
    cornerRef.current = on;
    setCornerMode(on);
  }, []);
  const clearDraft = useCallback(() => {
    setDraft(null);
    setCorners(false);
    setMeasureSnap(null);
    setGuides([]);
  }, [setDraft, setCorners]);

  // Another tool drops what was being drawn.
  const tool = useAnnotStore((state) => state.tool);
  useEffect(() => clearDraft, [tool, clearDraft]);

  const measureTarget = useCallback(
    (p: PagePoint) => snapMeasurePoint(p, pageAnnotsOf(tabId, pageNumber), 10 / scale),
    [tabId, pageNumber, scale],
  );

  const finishCornerMode = useCallback(() => {
    const arrow = finishCorners(draftRef.current);
    clearDraft();
    if (!arrow) return;
    useAnnotStore.getState().addAnnot(tabId, arrow);
    requestSitePopover();
    if (arrow.type === 'larrow' && !arrow.label) setLabelEditing(arrow.id);
  }, [tabId, clearDraft]);

  const begin = useCallback(
    (event: ReactPointerEvent) => {
      if (event.button !== 0 || isClosingPress(event.nativeEvent)) return;
      if (editingRef.current) return;
      const store = useAnnotStore.getState();
      const tool = store.tool;
      const raw = toPagePoint(event);
      event.preventDefault();
      event.currentTarget.setPointerCapture?.(event.pointerId);
      if (tool !== 'textedit' && placeWaitingStamp(tabId, pageNumber, raw, unit)) {
        // The view's own gestures (panning under the hand) stay out of it.
        event.stopPropagation();
        return;
      }

      const current = draftRef.current;
      if (tool === 'measure' && current?.annot.type === 'measure') {
        const m = measureTarget(raw).point;
        const points = [...current.annot.points];
        points.splice(-2, 2, m.x, m.y);
        const placed = { ...current, annot: { ...current.annot, points } };
        if (event.ctrlKey) {
          setDraft({ ...placed, annot: { ...placed.annot, points: [...points, m.x, m.y] } });
        } else {
          clearDraft();
          commitMeasure(tabId, pageNumber, placed);
        }
        return;
      }
      if (cornerRef.current && current) {
        setDraft(addCorner(current));
        return;
      }

      if (store.selected[tabId]) store.setSelected(tabId, null);
      if (tool === 'text') {
        const hit = [...pageAnnotsOf(tabId, pageNumber)]
          .reverse()
          .find((annot) => annot.type === 'text' && contains(annotBounds(annot), raw));
        if (hit) {
          store.setSelected(tabId, hit.id);
          store.setTool('select');
          return;
        }
      }
      const p = UNSNAPPED_TOOLS.has(tool) ? raw : snapPointToGrid(raw, event.altKey);
      if (tool === 'note') {
        const note: Annot = {
          id: newAnnotId(),
          page: pageNumber,
          color: store.color,
          opacity: store.opacity,
          type: 'note',
          x: p.x - 10,
          y: p.y - 10,
          text: '',
          author: kitSync().authorName,
        };
        store.addAnnot(tabId, note);
        setEditing({ id: note.id, showBox: true });
        return;
      }
      const start = tool === 'measure' ? measureTarget(raw).point : p;
      setDraft(startDraft(tool, pageNumber, start, store, unit));
    },
    [tabId, pageNumber, unit, toPagePoint, setDraft, clearDraft, measureTarget],
  );

  const move = useCallback(
    (event: ReactPointerEvent) => {
      const current = draftRef.current;
      if (!current) return;
      const raw = toPagePoint(event);
      if (current.annot.type === 'measure') {
        const points = current.annot.points;
        const { point, snapped } = measureTarget(raw);
        const previous = { x: points[points.length - 4]!, y: points[points.length - 3]! };
        const m = !snapped && event.shiftKey ? snapAngle15(previous, point) : point;
        setMeasureSnap(snapped ? point : null);
        setDraft({
          ...current,
          annot: { ...current.annot, points: [...points.slice(0, -2), m.x, m.y] },
        });
        return;
      }
      const tool = useAnnotStore.getState().tool;
      const q = UNSNAPPED_TOOLS.has(tool) ? raw : snapPointToGrid(raw, event.altKey);
      let shown: SnapGuide[] = [];
      const snapBox = (box: Box, left: boolean, top: boolean) => {
        const others = pageAnnotsOf(tabId, pageNumber).map(annotBounds);
        const result = snapResize(
          box,
          { left, right: !left, top, bottom: !top },
          buildGuides(others, { w: pageW, h: pageH }),
          overlaySnapOptions(scale, event.altKey),
        );
        shown = result.guides;
        return result.rect;
      };
      setDraft(
        moveDraft(current, {
          q,
          raw,
          shift: event.shiftKey,
          cornerMode: cornerRef.current,
          snapBox,
        }),
      );
      // Most moves show no guide: keep the same empty list so nothing redraws for it.
      setGuides((previous) => (shown.length === 0 && previous.length === 0 ? previous : shown));
    },
    [tabId, pageNumber, pageW, pageH, scale, toPagePoint, setDraft, measureTarget],
  );

  const finish = useCallback(() => {
    const current = draftRef.current;
    if (!current || current.annot.type === 'measure' || cornerRef.current) return;
    const release = finishDraft(current, unit);
    if (release.kind === 'corners') {
      setDraft(release.draft);
      setCorners(true);
      return;
    }
    clearDraft();
    if (release.kind === 'drop') return;
    const store = useAnnotStore.getState();
    store.addAnnot(tabId, release.annot);
    requestSitePopover();
    if (release.then === 'labelEditor') setLabelEditing(release.annot.id);
    if (release.then === 'textEditor')
      setEditing({ id: release.annot.id, showBox: release.showBox });
    if (release.then === 'endPreset') {
      store.setPresetDraft(null);
      store.setTool('select');
    }
  }, [tabId, unit, setDraft, setCorners, clearDraft]);

  const doubleClick = useCallback(() => {
    if (draftRef.current?.annot.type === 'measure') clearDraft();
    else if (cornerRef.current) finishCornerMode();
  }, [clearDraft, finishCornerMode]);

  // Enter ends corner mode; Escape drops a measurement or a corner-mode arrow.
  const drafting = draft !== null;
  useEffect(() => {
    if (!drafting) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') clearDraft();
      else if (event.key === 'Enter' && cornerRef.current) {
        event.preventDefault();
        finishCornerMode();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [drafting, clearDraft, finishCornerMode]);

  return {
    draft: draft?.annot ?? null,
    cornerMode,
    measureSnap,
    guides,
    editing,
    setEditing,
    labelEditing,
    setLabelEditing,
    handlers: {
      onPointerDown: begin,
      onPointerMove: move,
      onPointerUp: finish,
      onDoubleClick: doubleClick,
    },
    finishCornerMode,
  };
}

function contains(box: Box, p: PagePoint): boolean {
  return p.x >= box.x && p.x <= box.x + box.w && p.y >= box.y && p.y <= box.y + box.h;
}
