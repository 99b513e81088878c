// The runtime of the current tool on one page: it turns pointer events
// into page points for the tool's press, moves and release. On the markup
// overlay it holds what the tool is drawing (the draft, corner mode, the
// snap ring, guides, a crop), places a waiting stamp and opens the editors
// a new markup asks for; on the form builder's layer it holds the field
// gesture with what it shows, and hears the builder's keys.

import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type DragEvent,
  type RefObject,
} from 'react';
import { annotBounds, type Annot, type Box } from '../../markup';
import { dragFieldOver, dropField } from '../forms/fieldDrop';
import type { PageGeometry } from '../forms/placement';
import { useAnnotStore } from '../../stores/annotStore';
import { useAppStore } from '../../stores/appStore';
import { useStampStore } from '../../stores/stampStore';
import type { CropDrag } from '../crop';
import { buildGuides, GRID_SIZE, snapResize, type SnapGuide } from '../snapping';
import { overlaySnapOptions, type PagePoint } from '../useMarkupDrag';
import { isClosingPress } from './closingPress';
import type { AfterCommit } from './drafts';
import { createDraftStore, useShownDraft } from './draftStore';
import type { FieldGesture, FieldRun } from './fields';
import { placedStamp } from './placeStamp';
import { CANVAS_TOOLS, fieldSteps } from './table';
import type { ToolPointer, ToolRun } from './tool';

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
  editText: ToolRun['editText'];
  /** The text editor open on the page, which the overlay shows. */
  editing: TextEditing | null;
  setEditing: (editing: TextEditing | null) => void;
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

/** The waiting stamp or signature becomes a markup at p; the tool returns to select. */
function placeWaitingStamp(tabId: string, pageNumber: number, p: PagePoint, unit: number): void {
  const stamps = useStampStore.getState();
  const placing = stamps.placing;
  if (!placing) return;
  const store = useAnnotStore.getState();
  store.addAnnot(tabId, placedStamp(placing, pageNumber, p, unit));
  if (placing.kind !== 'signature') requestPopover('stamp');
  stamps.setPlacing(null);
  store.setTool('select');
}

const currentTool = () => CANVAS_TOOLS[useAnnotStore.getState().tool];

/** A pointer event as a tool reads it; `claim` also keeps the view's own gestures out of its press. */
function toolPointer(event: ReactPointerEvent, raw: PagePoint, claim: boolean): ToolPointer {
  return {
    raw,
    shift: event.shiftKey,
    alt: event.altKey,
    ctrl: event.ctrlKey,
    hold: () => {
      if (claim) event.preventDefault();
      const target = claim ? event.currentTarget : event.target;
      (target as Element).setPointerCapture?.(event.pointerId);
    },
  };
}

export function useCanvasTool(options: Options) {
  const { tabId, pageNumber, pageW, pageH, scale, unit, toPagePoint, editText } = options;
  const { editing, setEditing } = options;
  const [drafts] = useState(createDraftStore);
  const cornerRef = useRef(false);
  const [cornerMode, setCornerModeState] = useState(false);
  const [measureSnap, setMeasureSnap] = useState<PagePoint | null>(null);
  const [guides, setGuides] = useState<SnapGuide[]>([]);
  const [cropDrag, setCropDrag] = useState<CropDrag | null>(null);
  const [pendingCrop, setPendingCrop] = useState<Box | null>(null);
  const [labelEditing, setLabelEditing] = useState<string | null>(null);

  const setDraft = drafts.set;
  useEffect(() => drafts.cancel, [drafts]);
  const setCornerMode = useCallback((on: boolean) => {
    cornerRef.current = on;
    setCornerModeState(on);
  }, []);
  const clearDraft = useCallback(() => {
    setDraft(null);
    setCornerMode(false);
    setMeasureSnap(null);
    setGuides([]);
  }, [setDraft, setCornerMode]);

  // Another tool drops what was being drawn or cropped.
  const tool = useAnnotStore((state) => state.tool);
  useEffect(
    () => () => {
      clearDraft();
      setCropDrag(null);
      setPendingCrop(null);
    },
    [tool, clearDraft],
  );

  const commit = (annot: Annot, then: AfterCommit, showBox = true) => {
    const store = useAnnotStore.getState();
    store.addAnnot(tabId, annot);
    // After a markup drawn under a site preset, the presets come back for the next one.
    if (store.presetDraft) requestPopover('site');
    if (then === 'labelEditor') setLabelEditing(annot.id);
    if (then === 'textEditor') setEditing({ id: annot.id, showBox });
    if (then === 'endPreset') {
      store.setPresetDraft(null);
      store.setTool('select');
    }
  };

  const run: ToolRun = {
    tabId,
    pageNumber,
    pageW,
    pageH,
    scale,
    unit,
    pageAnnots: () => pageAnnotsOf(tabId, pageNumber),
    draft: drafts.latest,
    setDraft,
    clearDraft,
    cornerMode: () => cornerRef.current,
    setCornerMode,
    showMeasureSnap: setMeasureSnap,
    // Most moves show no guide: keep the same empty list so nothing redraws for it.
    showGuides: (shown) =>
      setGuides((previous) => (shown.length === 0 && previous.length === 0 ? previous : shown)),
    gridPoint: snapPointToGrid,
    snapBox: (box, edges, alt) =>
      snapResize(
        box,
        edges,
        buildGuides(pageAnnotsOf(tabId, pageNumber).map(annotBounds), { w: pageW, h: pageH }),
        overlaySnapOptions(scale, alt),
      ),
    commit,
    openTextEditor: (id, showBox) => setEditing({ id, showBox }),
    crop: {
      drag: cropDrag,
      pending: pendingCrop,
      setDrag: setCropDrag,
      setPending: setPendingCrop,
    },
    editText,
  };

  const pointerOf = (event: ReactPointerEvent) => toolPointer(event, toPagePoint(event), true);

  const press = (event: ReactPointerEvent) => {
    if (event.button !== 0 || isClosingPress(event.nativeEvent)) return;
    const tool = currentTool();
    // An open text editor ends on its own blur; Edit text ends its open block itself.
    if (editing !== null && !tool.editsPageText) return;
    const at = pointerOf(event);
    if (useStampStore.getState().placing) {
      at.hold();
      placeWaitingStamp(tabId, pageNumber, at.raw, unit);
      // The view's own gestures (panning under the hand) stay out of it.
      event.stopPropagation();
      return;
    }
    tool.press?.(run, at, event);
  };

  // Escape, Enter and the like go to the tool while it draws.
  const drafting = useShownDraft(drafts, (draft) => draft !== null);
  const keyRef = useRef<(event: KeyboardEvent) => void>(() => undefined);
  useEffect(() => {
    keyRef.current = (event) => currentTool().key?.(run, event);
  });
  useEffect(() => {
    if (!drafting) return;
    const onKey = (event: KeyboardEvent) => keyRef.current(event);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [drafting]);

  return {
    drafts,
    cornerMode,
    measureSnap,
    guides,
    crop: { drag: cropDrag, pending: pendingCrop, cancel: () => setPendingCrop(null) },
    cursor: CANVAS_TOOLS[tool].cursor,
    labelEditing,
    setLabelEditing,
    handlers: {
      onPointerDown: press,
      onPointerMove: (event: ReactPointerEvent) =>
        currentTool().move?.(run, pointerOf(event), event),
      onPointerUp: () => currentTool().release?.(run),
      onPointerLeave: () => currentTool().leave?.(run),
      onDoubleClick: () => currentTool().doubleClick?.(run),
    },
    /** The ✓ of corner mode does what a double-click does. */
    done: () => currentTool().doubleClick?.(run),
  };
}

interface FieldOptions {
  geometry: PageGeometry;
  toPagePoint: (event: { clientX: number; clientY: number }) => PagePoint;
  printedBoxes: RefObject<Box[]>;
  /** The page is its tab's current page: the builder's keys are heard here. */
  current: boolean;
}

/** Where keys belong to the focused element: text entry, and rows moved by the keys (a tab-order row). */
const OWN_KEYS = 'input, textarea, select, [contenteditable], [aria-roledescription="sortable"]';

/** The current tool on one page's form builder layer. */
export function useFieldTool({ geometry, toPagePoint, printedBoxes, current }: FieldOptions) {
  const gesture = useRef<FieldGesture | null>(null);
  const [gestureOn, setGestureOn] = useState(false);
  // What is shown, as the steps of the same turn need it before a render.
  const shown = useRef<{ marquee: Box | null; preview: Box | null }>({
    marquee: null,
    preview: null,
  });
  const [marquee, setMarquee] = useState<Box | null>(null);
  const [preview, setPreview] = useState<Box | null>(null);
  const [guides, setGuides] = useState<SnapGuide[]>([]);
  const [lastNudge] = useState(() => ({ at: -Infinity }));
  const tool = useAnnotStore((state) => state.tool);

  const showMarquee = (box: Box | null) => {
    shown.current.marquee = box;
    setMarquee(box);
  };
  const showPreview = (box: Box | null) => {
    shown.current.preview = box;
    setPreview(box);
  };
  const run: FieldRun = {
    geometry,
    printedBoxes: () => printedBoxes.current ?? [],
    gesture: () => gesture.current,
    setGesture: (next) => {
      gesture.current = next;
      setGestureOn(next !== null);
      if (next !== null) return;
      showMarquee(null);
      showPreview(null);
      setGuides([]);
    },
    marquee: () => shown.current.marquee,
    showMarquee,
    preview: () => shown.current.preview,
    showPreview,
    showGuides: (next) =>
      setGuides((previous) => (next.length === 0 && previous.length === 0 ? previous : next)),
    lastNudge,
  };

  const steps = () => fieldSteps(useAnnotStore.getState().tool);
  const pointerOf = (event: ReactPointerEvent) => toolPointer(event, toPagePoint(event), false);
  const release = (event: ReactPointerEvent) => steps().release(run, pointerOf(event));

  const keyRef = useRef<(event: KeyboardEvent) => void>(() => undefined);
  useEffect(() => {
    keyRef.current = (event) => steps().key(run, event);
  });
  const { tabId } = geometry;
  useEffect(() => {
    if (!current) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.target instanceof Element && event.target.closest(OWN_KEYS)) return;
      if (useAppStore.getState().activeTabId !== tabId) return;
      keyRef.current(event);
    };
    // Capturing, so the window's own keys (the grid, the markup overlay's Delete) never see a consumed key.
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [tabId, current]);

  return {
    guides,
    marquee,
    preview,
    /** A gesture or a drop is under way: the grid shows while grid snap is on. */
    dragging: gestureOn || preview !== null,
    cursor: fieldSteps(tool).cursor,
    handlers: {
      onPointerDown: (event: ReactPointerEvent) => {
        if (event.button === 0) steps().press(run, pointerOf(event), event);
      },
      onPointerMove: (event: ReactPointerEvent) => steps().move(run, pointerOf(event)),
      onPointerUp: release,
      onPointerCancel: release,
    },
    /** A field dragged from the forms panel. */
    dropHandlers: {
      onDragOver: (event: DragEvent) => dragFieldOver(run, event, toPagePoint(event)),
      onDragLeave: () => run.setGesture(null),
      onDrop: (event: DragEvent) => dropField(run, event),
    },
  };
}
